// Response header lines: what the observer hears of them and what the engine learns.
#include "hftp/EventCode.h"
#include "tests/hftp/EngineTest.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace test {
namespace {

TEST(HeaderHandling, EveryLineOfEveryResponseComesBeforeTheBody)
{
    const ObserverPtr observer = NewObserver();
    PerformAndDestroy(PlainService(ServerUrl("/redirect/2?to=/bytes/1000"), observer));
    EXPECT_TRUE(observer->body == PatternBody(1000));

    std::vector<int> statuses;
    for (const Recorded& header : observer->headers)
    {
        ASSERT_TRUE(header.header);
        const std::string& line = *header.header;
        EXPECT_EQ(hftp::DataReceived, header.code);
        EXPECT_EQ("\r\n", line.substr(line.size() - 2));
        if (line.compare(0, 5, "HTTP/") == 0)
            statuses.push_back(header.http);
    }
    EXPECT_EQ((std::vector<int>{302, 302, 200}), statuses);
    EXPECT_EQ(observer->headers.size(), observer->headersAtFirstBlock);
    EXPECT_EQ("\r\n", *observer->headers.back().header);

    const std::vector<Recorded> events = observer->Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(200, events[0].http);
    EXPECT_EQ(1000, events[0].total);
    EXPECT_EQ(std::string("\r\n"), events[0].header);
}

TEST(HeaderHandling, PartialAnswerTakesTheTotalFromContentRange)
{
    const ObserverPtr observer = NewObserver();
    PerformAndDestroy(RangeService(ServerUrl("/range/5000"), 100, 199, observer));
    ASSERT_FALSE(observer->calls.empty());
    for (const Recorded& call : observer->calls)
        EXPECT_EQ(5000, call.total);
    EXPECT_EQ(206, observer->calls.back().http);
}

// A "Connection: CLOSE" line is an ordinary header line: the body behind it is delivered.
TEST(HeaderHandling, ConnectionCloseLineDoesNotHoldBackTheBody)
{
    const std::string url = ServerUrl("/header?line=Connection:%20CLOSE");
    const std::function<ServicePtr(const ObserverPtr&)> makers[] = {
        [&](const ObserverPtr& o) { return PlainService(url, o); },
        [&](const ObserverPtr& o) { return RequestService(url, o); },
    };
    for (const auto& make : makers)
    {
        const ObserverPtr observer = NewObserver();
        PerformAndDestroy(make(observer));
        bool seen = false;
        for (const Recorded& header : observer->headers)
            seen = seen || *header.header == "Connection: CLOSE\r\n";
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
