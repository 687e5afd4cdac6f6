/*
 * Builds the table of hostile answers that FaultInjectionTest runs through every kind of service,
 * each paired with the single terminal code it must end with and, for Completed, the exact body.
 * Three helpers fill a Scenario in field order: Plain and Range differ only in form and in the
 * byte bounds, and SpoilingConnection marks an entry so that the pooled runs tear the process
 * objects down after it or leave it out of the concurrent run. The table is rebuilt on each call,
 * so callers may filter or reorder their own copy.
 */
#include "tests/reliability/HostileScenarios.h"

#include "hftp/EventCode.h"
#include "tests/support/TestServer.h"

namespace corvane {
namespace test {

namespace {

// Plain requests carry no range, so first and last are set to -1; NewEngine and NewService read
// them only for the Range form. Body stays empty unless the expected code is Completed.
Scenario Plain(const std::string& name, const std::string& path, int code, const std::string& body = "")
{
    return Scenario{name, path, code, body, Form::Plain, -1, -1, false};
}

// The bounds are passed to the range constructors as given; a last of -1 goes through unchanged,
// as in the open-range entry that starts at 50.
Scenario Range(const std::string& name, const std::string& path, std::int64_t first, std::int64_t last,
               int code, const std::string& body = "")
{
    return Scenario{name, path, code, body, Form::Range, first, last, false};
}

// Takes the scenario by value and returns the marked copy, so it can wrap a Plain or Range call
// inline in the table.
Scenario SpoilingConnection(Scenario scenario)
{
    scenario.spoilsConnection = true;
    return scenario;
}

} // namespace

// Expected codes follow where the answer breaks, by the head layout in the comment below. A cut at
// head=5 ends inside the 17-byte status line and is expected as OtherError, while head=17 lands
// just after it, and every later cut is TransferBroken. Range entries expect Completed with the
// 100 requested bytes whenever Content-Range is malformed, but TransferBroken when it names
// 500-599 instead of 0-99; the same headers on a plain request give TransferBroken. The open range
// from 50 expects PatternBody(100, 50).
std::vector<Scenario> HostileScenarios()
{
    using namespace hftp;
    // The head of /cut/1000 is 81 bytes: a status line of 17, Content-Type up to 57,
    // Content-Length up to 79, then the blank line. Its chunked body is one chunk of 1007
    // bytes, then the last chunk.
    std::vector<Scenario> table = {
        Plain("cut before the first byte", "/cut/1000?head=0", OtherError),
        Plain("cut inside the status line", "/cut/1000?head=5", OtherError),
        Plain("cut after the status line", "/cut/1000?head=17", TransferBroken),
        Plain("cut inside a header line", "/cut/1000?head=30", TransferBroken),
        Plain("cut before the length line", "/cut/1000?head=57", TransferBroken),
        Plain("cut before the blank line", "/cut/1000?head=79", TransferBroken),
        Plain("cut before the first body byte", "/cut/1000?body=0", TransferBroken),
        Plain("cut mid-body", "/cut/1000?body=500", TransferBroken),
        Plain("cut before the last byte", "/cut/1000?body=999", TransferBroken),
        Plain("chunked cut before the first chunk", "/cut/1000?body=0&mode=chunked", TransferBroken),
        Plain("chunked cut in a chunk size", "/cut/1000?body=3&mode=chunked", TransferBroken),
        Plain("chunked cut mid-chunk", "/cut/1000?body=505&mode=chunked", TransferBroken),
        Plain("chunked cut before the last chunk", "/cut/1000?body=1007&mode=chunked", TransferBroken),
        Plain("chunked cut inside the last chunk", "/cut/1000?body=1009&mode=chunked", TransferBroken),
        Plain("length larger than the body", "/drop/1000/500", TransferBroken),
        SpoilingConnection(
            Plain("length smaller than the body", "/drop/100/200", Completed, PatternBody(100))),
        Plain("negative length", "/length/100?value=-1", OtherError),
        Plain("non-numeric length", "/length/100?value=abc", OtherError),
        Plain("empty length", "/length/100?value=", OtherError),
        Plain("length 2^63", "/length/100?value=9223372036854775808", TransferBroken),
        Plain("length of 20 digits", "/length/100?value=99999999999999999999", TransferBroken),
        Plain("length 2^63-1", "/length/100?value=9223372036854775807", TransferBroken),
        Range("206 without a total", "/badrange/100?value=bytes%200-99", 0, 99, Completed, PatternBody(100)),
        Range("206 with a non-numeric total", "/badrange/100?value=bytes%200-99/abc", 0, 99, Completed,
              PatternBody(100)),
        Range("206 with a negative total", "/badrange/100?value=bytes%200-99/-5", 0, 99, Completed,
              PatternBody(100)),
        Range("206 with a total of 20 digits", "/badrange/100?value=bytes%200-99/99999999999999999999", 0, 99,
              Completed, PatternBody(100)),
        Range("206 with garbage", "/badrange/100?value=garbage", 0, 99, Completed, PatternBody(100)),
        Range("206 with an empty range", "/badrange/100?value=", 0, 99, Completed, PatternBody(100)),
        Range("206 of an open range without a total", "/badrange/100?value=bytes%2050-149&from=50", 50, -1,
              Completed, PatternBody(100, 50)),
        Range("206 of another range", "/badrange/100?value=bytes%20500-599/1000&from=500", 0, 99,
              TransferBroken),
        Plain("206 with the first part to a plain request", "/badrange/100?value=bytes%200-99/1000",
              TransferBroken),
        Plain("206 with a middle part to a plain request",
              "/badrange/100?value=bytes%20500-599/1000&from=500", TransferBroken),
        Plain("206 without a range to a plain request", "/badrange/100?value=garbage", TransferBroken),
        Plain("status line of another protocol", "/rawstatus/100?line=ICY%20200%20OK", InvalidAddress),
        Plain("status line of plain words", "/rawstatus/100?line=hello%20world", InvalidAddress),
        Plain("status line of binary bytes", "/rawstatus/100?line=%01%02%FF%FE", InvalidAddress),
        Plain("status code not a number", "/rawstatus/100?line=HTTP/1.1%20abc%20OK", InvalidAddress),
        Plain("status code of 11 digits", "/rawstatus/100?line=HTTP/1.1%2099999999999%20OK", InvalidAddress),
        Plain("negative status code", "/rawstatus/100?line=HTTP/1.1%20-200%20OK", InvalidAddress),
        Plain("unknown HTTP version", "/rawstatus/100?line=HTTP/9.9%20200%20OK", InvalidAddress),
        Plain("header line of 1 MiB", "/bigheader/1048576", OtherError),
        Plain("10,000 header lines", "/manyheaders/10000", Completed, PatternBody(100)),
        Plain("redirect loop", "/loop", TransferBroken),
        Plain("redirect chain one longer than the limit", "/redirect/51?to=/bytes/10", TransferBroken),
        Plain("redirect to an unknown scheme", "/redirect/1?to=gopherx://127.0.0.1/", InvalidAddress),
        Plain("redirect to a file", "/redirect/1?to=file:///etc/passwd", InvalidAddress),
        Plain("chunk size not hexadecimal", "/badchunk/1000?kind=hex", TransferBroken),
        Plain("chunk size of 20 digits", "/badchunk/1000?kind=huge", TransferBroken),
        Plain("negative chunk size", "/badchunk/1000?kind=negative", TransferBroken),
        Plain("chunk without its line end", "/badchunk/1000?kind=nocrlf", TransferBroken),
        Plain("chunk shorter than its size", "/badchunk/1000?kind=cut", TransferBroken),
        Plain("chunks without the last chunk", "/badchunk/1000?kind=noend", TransferBroken),
        Plain("gzip body", "/gzip/100000", Completed, PatternBody(100000)),
        Plain("deflate body", "/gzip/100000?coding=deflate", Completed, PatternBody(100000)),
        Plain("broken gzip body", "/gzip/100000?corrupt=1", OtherError),
        Plain("broken deflate body", "/gzip/100000?coding=deflate&corrupt=1", OtherError),
        Plain("body one byte at a time", "/trickle/2000", Completed, PatternBody(2000)),
    };
    // "length smaller than the body" is the only entry marked as spoiling a connection, and its
    // expected data is PatternBody(100), the smaller length its name refers to.
    return table;
}

} // namespace test
} // namespace corvane
