// What each construction form puts on the wire, as the scenario server echoes it.
#include "hftp/EventCode.h"
#include "tests/hftp/EngineTest.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace corvane {
namespace test {
namespace {

using hftp::ProxyInfo;
using hftp::detail::Service;

// An echoed request split into its request line, its header lines without their CRLF, and the
// bytes after the blank line.
struct Echo
{
    std::string requestLine;
    std::vector<std::string> lines;
    std::string body;
};

// Splits at the first blank line. Without one, an empty Echo comes back, so the callers' checks
// fail instead of reading a malformed request.
Echo ParseEcho(const std::string& raw)
{
    Echo echo;
    const std::size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos)
        return echo;
    // Skips the four bytes of CRLF CRLF; what follows is kept whole, so CRLF inside a binary body
    // does not split it.
    echo.body = raw.substr(end + 4);
    std::size_t start = 0;
    // end is itself a CRLF position, so find always succeeds at or before it. For "GET /
    // HTTP/1.1\r\nA: 1\r\n\r\n", the lines are "GET / HTTP/1.1" and then "A: 1", and start stops
    // at end + 2.
    while (start < end) {
        const std::size_t next = raw.find("\r\n", start);
        const std::string line = raw.substr(start, next - start);
        // The first line taken is the request line; every later one is a header line.
        if (echo.requestLine.empty())
            echo.requestLine = line;
        else
            echo.lines.push_back(line);
        start = next + 2;
    }
    return echo;
}

// Exact match of a whole header line, name and value included.
bool HasLine(const Echo& echo, const std::string& line)
{
    return std::find(echo.lines.begin(), echo.lines.end(), line) != echo.lines.end();
}

// Matches the name followed directly by a colon, so "Range" does not match a "Range-Other:" line;
// the comparison is case-sensitive.
bool HasField(const Echo& echo, const std::string& name)
{
    return std::any_of(echo.lines.begin(), echo.lines.end(), [&](const std::string& line) {
        return line.compare(0, name.size() + 1, name + ":") == 0;
    });
}

// Runs a transfer of the echo and answers what the server saw.
Echo Exchange(const std::function<ServicePtr(const ObserverPtr&)>& make)
{
    const ObserverPtr observer = NewObserver();
    PerformAndDestroy(make(observer));
    const std::vector<Recorded> events = observer->Events();
    // Exactly one event, which must be Completed; the empty() test keeps back() from running on an
    // empty vector.
    EXPECT_EQ(1u, events.size());
    EXPECT_TRUE(!events.empty() && events.back().code == hftp::Completed);
    return ParseEcho(observer->body);
}

// lines must each appear exactly; absent lists field names that must not appear at all; body must
// equal the echoed body.
struct WireCase
{
    const char* name;
    std::function<ServicePtr(const ObserverPtr&)> make;
    std::string requestLine;
    std::vector<std::string> lines;
    std::vector<std::string> absent;
    std::string body;
};

TEST(ServiceWire, EachConstructionFormSendsWhatItWasGiven)
{
    const std::string url = ServerUrl("/echo");
    const ProxyInfo none;
    // The explicit length of 7 keeps the leading zero byte, and the CRLF inside checks that the
    // body is sent as raw bytes.
    const std::string binary("\x00\x01\x7f\x80\xff\r\n", 7);
    // Worked lengths: "name=value&x=1" is 14 bytes and "hello world" 11. A password without a user
    // sends no Authorization, and an empty body or request body keeps a GET with no
    // Content-Length.
    const WireCase cases[] = {
        {"plain with header lines",
         [&](const ObserverPtr& o) {
             return ServicePtr(
                 new Service(url, o, none, "", "", 0, {"X-Corvane-One: 1", "X-Corvane-Two: zwei"}));
         },
         "GET /echo HTTP/1.1",
         {"X-Corvane-One: 1", "X-Corvane-Two: zwei"},
         {"Authorization", "Range", "Content-Length"},
         ""},
        {"plain with user and password",
         [&](const ObserverPtr& o) { return ServicePtr(new Service(url, o, none, "user", "secret", 0, {})); },
         "GET /echo HTTP/1.1",
         {"Authorization: Basic dXNlcjpzZWNyZXQ="},
         {},
         ""},
        {"plain with user only",
         [&](const ObserverPtr& o) { return ServicePtr(new Service(url, o, none, "user", "", 0, {})); },
         "GET /echo HTTP/1.1",
         {"Authorization: Basic dXNlcjo="},
         {},
         ""},
        {"plain with password only",
         [&](const ObserverPtr& o) { return ServicePtr(new Service(url, o, none, "", "secret", 0, {})); },
         "GET /echo HTTP/1.1",
         {},
         {"Authorization"},
         ""},
        {"request with body and header lines",
         [&](const ObserverPtr& o) {
             return ServicePtr(
                 new Service(false, url, o, none, "", "", 5, "name=value&x=1", {"X-Corvane: request"}));
         },
         "POST /echo HTTP/1.1",
         {"Content-Length: 14", "X-Corvane: request"},
         {},
         "name=value&x=1"},
        {"request without body",
         [&](const ObserverPtr& o) {
             return ServicePtr(new Service(false, url, o, none, "", "", 0, "", {}));
         },
         "GET /echo HTTP/1.1",
         {},
         {"Content-Length"},
         ""},
        {"text body",
         [&](const ObserverPtr& o) {
             return ServicePtr(new Service(url, std::string("hello world"), o, none, "", "", 0));
         },
         "POST /echo HTTP/1.1",
         {"Content-Length: 11"},
         {},
         "hello world"},
        {"empty text body",
         [&](const ObserverPtr& o) {
             return ServicePtr(new Service(url, std::string(), o, none, "", "", 0));
         },
         "GET /echo HTTP/1.1",
         {},
         {"Content-Length"},
         ""},
        {"byte body",
         [&](const ObserverPtr& o) {
             return ServicePtr(new Service(url, std::vector<unsigned char>(binary.begin(), binary.end()), o,
                                           none, "", "", 0));
         },
         "POST /echo HTTP/1.1",
         {"Content-Length: 7"},
         {},
         binary},
        {"closed range",
         [&](const ObserverPtr& o) { return RangeService(url, 0, 4095, o); },
         "GET /echo HTTP/1.1",
         {"Range: bytes=0-4095"},
         {},
         ""},
        {"open range",
         [&](const ObserverPtr& o) { return RangeService(url, 0, -1, o); },
         "GET /echo HTTP/1.1",
         {"Range: bytes=0-"},
         {},
         ""},
        {"no range",
         [&](const ObserverPtr& o) { return RangeService(url, -1, -1, o); },
         "GET /echo HTTP/1.1",
         {},
         {"Range"},
         ""},
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Echo echo = Exchange(c.make);
        EXPECT_EQ(c.requestLine, echo.requestLine);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(HasLine(echo, line)) << line;
        for (const std::string& name : c.absent)
            EXPECT_FALSE(HasField(echo, name)) << name;
        EXPECT_EQ(c.body, echo.body);
    }
}

// A HEAD for the echo announces the length of its own request, one byte longer than the
// same request made as a GET ("HEAD" against "GET").
TEST(ServiceWire, HeadRequestAndSizeProbeAskForHeadersOnly)
{
    const std::string url = ServerUrl("/echo");
    const ObserverPtr get = NewObserver();
    PerformAndDestroy(RequestService(url, get));
    const std::int64_t headLength = static_cast<std::int64_t>(get->body.size()) + 1;

    const ObserverPtr head = NewObserver();
    // The trailing true asks for headers only. The reported total is the length the echo announces
    // for the HEAD request it received.
    PerformAndDestroy(RequestService(url, head, 0, "", true));
    ASSERT_EQ(1u, head->calls.size());
    EXPECT_EQ(hftp::Completed, head->calls[0].code);
    EXPECT_EQ(headLength, head->calls[0].total);
    EXPECT_EQ(200, head->calls[0].http);

    const ObserverPtr probe = NewObserver();
    // The 0..0 probe announces the same length as the HEAD, so the echo received the same kind of
    // headers-only request.
    PerformAndDestroy(RangeService(url, 0, 0, probe));
    ASSERT_EQ(1u, probe->calls.size());
    EXPECT_EQ(hftp::SizeKnown, probe->calls[0].code);
    EXPECT_EQ(headLength, probe->calls[0].total);
}

// The scenario server's one-hop redirect to `target`, percent-encoded in its query.
std::string RedirectTo(const std::string& target)
{
    // Each byte that is not a letter or digit becomes %XX in uppercase hex, e.g. ':' (0x3A)
    // becomes "%3A" and '/' becomes "%2F".
    static const char Hex[] = "0123456789ABCDEF";
    std::string query;
    for (unsigned char c : target)
        if (std::isalnum(c))
            query += static_cast<char>(c);
        else
            query += {'%', Hex[c >> 4], Hex[c & 15]};
    return ServerUrl("/redirect/1?to=" + query);
}

// The origin's own lines follow a redirect to the same scheme, host and port, not to another
// host name of the same server; the others go everywhere.
TEST(ServiceWire, OriginLinesStayWithTheirOrigin)
{
    const std::string port = std::to_string(ServerPort());
    const struct
    {
        const char* name;
        std::string url;
        bool originLines;
    } cases[] = {
        {"no redirect", ServerUrl("/echo"), true},
        {"redirect to the same origin", RedirectTo("http://127.0.0.1:" + port + "/echo"), true},
        {"redirect to another host", RedirectTo("http://localhost:" + port + "/echo"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Echo echo = Exchange([&](const ObserverPtr& o) {
            // The first header list goes with every request; the second only with requests to the
            // starting URL's origin.
            return ServicePtr(
                new Service(c.url, o, ProxyInfo(), "", "", 0, {"X-Every: 1"}, {"X-Api-Key: k1"}));
        });
        EXPECT_EQ("GET /echo HTTP/1.1", echo.requestLine);
        EXPECT_TRUE(HasLine(echo, "X-Every: 1"));
        EXPECT_EQ(c.originLines, HasLine(echo, "X-Api-Key: k1"));
    }
}

TEST(ServiceWire, ProxyIsUsedOnlyWhenItsHostIsGiven)
{
    ProxyInfo proxy;
    proxy.host = "127.0.0.1";
    proxy.address = "127.0.0.1:" + std::to_string(ServerPort());
    proxy.credentials = "pu:pp";
    const Echo proxied = Exchange([&](const ObserverPtr& o) {
        // A name under the reserved .invalid domain cannot resolve, so the transfer succeeds only
        // if it goes through the proxy, which then sees the absolute URL.
        return ServicePtr(new Service("http://corvane.invalid/echo", o, proxy, "", "", 0, {}));
    });
    EXPECT_EQ("GET http://corvane.invalid/echo HTTP/1.1", proxied.requestLine);
    EXPECT_TRUE(HasLine(proxied, "Proxy-Authorization: Basic cHU6cHA="));

    // The address stays non-empty, so only the cleared host decides that no proxy is used.
    proxy.host.clear();
    proxy.address = ClosedPortUrl("");
    const Echo direct = Exchange([&](const ObserverPtr& o) {
        return ServicePtr(new Service(ServerUrl("/echo"), o, proxy, "", "", 0, {}));
    });
    EXPECT_EQ("GET /echo HTTP/1.1", direct.requestLine);
    EXPECT_FALSE(HasField(direct, "Proxy-Authorization"));
}

} // namespace
} // namespace test
} // namespace corvane
