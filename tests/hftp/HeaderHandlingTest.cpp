// Response header lines: what the observer hears of them and what the engine learns.
#include "hftp/EventCode.h"
#include "tests/hftp/EngineTest.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace test {
namespace {

// Two redirects are followed by a 200 with 1000 bytes. Each header line of all three responses
// must reach the observer before the first body block.
TEST(HeaderHandling, EveryLineOfEveryResponseComesBeforeTheBody)
{
    const ObserverPtr observer = NewObserver();
    PerformAndDestroy(PlainService(ServerUrl("/redirect/2?to=/bytes/1000"), observer));
    EXPECT_TRUE(observer->body == PatternBody(1000));

    // The redirects carry a Server line with "HTTP/" in its value: it leaves the status alone.
    std::vector<int> statuses;
    for (const Recorded& header : observer->headers) {
        ASSERT_TRUE(header.header);
        const std::string& line = *header.header;
        EXPECT_EQ(hftp::DataReceived, header.code);
        EXPECT_EQ("\r\n", line.substr(line.size() - 2));
        // For example, the first redirect's status line pushes 302, and its later lines, the
        // Server line among them, must also report 302.
        if (line.compare(0, 5, "HTTP/") == 0)
            statuses.push_back(header.http);
        else
            EXPECT_EQ(statuses.back(), header.http) << line;
    }
    EXPECT_EQ((std::vector<int>{302, 302, 200}), statuses);
    // The header count at the first block equals the final count, so no header line arrived after
    // the body began.
    EXPECT_EQ(observer->headers.size(), observer->headersAtFirstBlock);
    EXPECT_EQ("\r\n", *observer->headers.back().header);

    // The single event carries the final response's status, its size and the blank line that
    // closed its header block.
    const std::vector<Recorded> events = observer->Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(200, events[0].http);
    EXPECT_EQ(1000, events[0].total);
    EXPECT_EQ(std::string("\r\n"), events[0].header);
}

// Header names in any case, recognised only at the start of a line. The server's record
// shows that the name went out in the case under test.
TEST(HeaderHandling, SizeLinesAreReadByNameInAnyCase)
{
    // make builds a service from the tag query suffix; sentName is the header name the server's
    // record must show, or null when there is nothing to check.
    struct Case
    {
        const char* name;
        std::function<ServicePtr(const std::string&, const ObserverPtr&)> make;
        int code;
        std::int64_t total;
        std::string body;
        const char* sentName;
    };
    // Each path already has a query, so "&tag=" extends it.
    const auto plain = [](const char* path) {
        return [=](const std::string& tag, const ObserverPtr& o) {
            return PlainService(ServerUrl(path + tag), o);
        };
    };
    const auto range = [](const char* path, std::int64_t first, std::int64_t last) {
        return [=](const std::string& tag, const ObserverPtr& o) {
            return RangeService(ServerUrl(path + tag), first, last, o);
        };
    };
    // The size probe (range 0 to 0) gives SizeKnown with an empty body. The 206 for 100 to 199
    // reports total 5000 but delivers 100 bytes from offset 100. The open range from 4000 delivers
    // the last 1000 bytes. In the last three rows the length name sits inside another line, so the
    // total stays 2, the length of "ok".
    const Case cases[] = {
        {"content-length", plain("/bytes/30000?names=lower"), hftp::Completed, 30000, PatternBody(30000),
         "content-length"},
        {"CONTENT-LENGTH", plain("/bytes/30000?names=upper"), hftp::Completed, 30000, PatternBody(30000),
         "CONTENT-LENGTH"},
        {"CoNtEnT-LeNgTh", plain("/bytes/30000?names=mixed"), hftp::Completed, 30000, PatternBody(30000),
         "CoNtEnT-LeNgTh"},
        {"content-length of a size probe", range("/bytes/777?names=lower", 0, 0), hftp::SizeKnown, 777, "",
         "content-length"},
        {"content-range after a 206", range("/range/5000?names=lower", 100, 199), hftp::Completed, 5000,
         PatternBody(100, 100), "content-range"},
        {"cOnTeNt-RaNgE of an open range", range("/range/5000?names=mixed", 4000, -1), hftp::Completed, 5000,
         PatternBody(1000, 4000), "CoNtEnT-RaNgE"},
        {"length named inside another value", plain("/header?line=X-Note:%20Content-Length:%2099999"),
         hftp::Completed, 2, "ok", nullptr},
        {"oversized length named inside another value",
         plain("/header?line=X-Note:%20Content-Length:%2099999999999999999999"), hftp::Completed, 2, "ok",
         nullptr},
        {"length name not followed by its colon", plain("/header?line=Content-Lengthy:%2099999"),
         hftp::Completed, 2, "ok", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tag ties this request to the server's record of what it received.
        const std::string tag = SentTag("names");
        const ObserverPtr observer = NewObserver();
        PerformAndDestroy(c.make("&tag=" + tag, observer));
        EXPECT_EQ(c.body, observer->body);
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(c.code, events[0].code);
        EXPECT_EQ(c.total, events[0].total);
        // Every observer call, not only the final event, must carry the same total.
        for (const Recorded& call : observer->calls)
            EXPECT_EQ(c.total, call.total);
        if (c.sentName) {
            const std::string head = Sent(tag).head;
            // Searching for CRLF, then the name, then a colon checks that the name begins a header
            // line in the request head.
            EXPECT_NE(std::string::npos, head.find(std::string("\r\n") + c.sentName + ":")) << head;
        }
    }
}

// Only a line that begins with "HTTP/" is a status line; a value that reads like one is not.
TEST(HeaderHandling, ValueLikeAStatusLineLeavesTheStatus)
{
    // The header value reads "HTTP/1.1 404 Not Found"; both kinds of service must keep status 200.
    const std::string url = ServerUrl("/header?line=X-Relayed:%20HTTP/1.1%20404%20Not%20Found");
    const std::function<ServicePtr(const ObserverPtr&)> makers[] = {
        [&](const ObserverPtr& o) { return PlainService(url, o); },
        [&](const ObserverPtr& o) { return RequestService(url, o); },
    };
    for (const auto& make : makers) {
        const ObserverPtr observer = NewObserver();
        PerformAndDestroy(make(observer));
        EXPECT_EQ("ok", observer->body);
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(hftp::Completed, events[0].code);
        EXPECT_EQ(200, events[0].http);
    }
}

TEST(HeaderHandling, PartialAnswerTakesTheTotalFromContentRange)
{
    const ObserverPtr observer = NewObserver();
    // Bytes 100 to 199 of a 5000-byte resource: the total must come from Content-Range, not from
    // the 100-byte length.
    PerformAndDestroy(RangeService(ServerUrl("/range/5000"), 100, 199, observer));
    ASSERT_FALSE(observer->calls.empty());
    for (const Recorded& call : observer->calls)
        EXPECT_EQ(5000, call.total);
    EXPECT_EQ(206, observer->calls.back().http);
}

// A "Connection: CLOSE" line is an ordinary header line: the body behind it is delivered.
TEST(HeaderHandling, ConnectionCloseLineDoesNotHoldBackTheBody)
{
    // Three casings of the same line, each tried with a plain service and a request service.
    for (const std::string line : {"Connection: CLOSE", "connection: CLOSE", "CONNECTION: close"})
        for (const bool request : {false, true}) {
            SCOPED_TRACE(line + (request ? " (request)" : ""));
            // The first 11 characters are "Connection:"; the space at index 12 is skipped and sent
            // as %20.
            const std::string url = ServerUrl("/header?line=" + line.substr(0, 11) + "%20" + line.substr(12));
            const ObserverPtr observer = NewObserver();
            PerformAndDestroy(request ? RequestService(url, observer) : PlainService(url, observer));
            bool seen = false;
            for (const Recorded& header : observer->headers)
                seen = seen || *header.header == line + "\r\n";
            EXPECT_TRUE(seen);
            EXPECT_EQ("ok", observer->body);
            const std::vector<Recorded> events = observer->Events();
            ASSERT_EQ(1u, events.size());
            EXPECT_EQ(hftp::Completed, events[0].code);
            EXPECT_EQ(2, events[0].total);
        }
}

} // namespace
} // namespace test
} // namespace corvane
