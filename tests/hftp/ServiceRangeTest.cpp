// Range transfers: the size probe, clipping, and servers that ignore the Range header.
#include "hftp/EventCode.h"
#include "tests/hftp/EngineTest.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

namespace corvane {
namespace test {
namespace {

using hftp::detail::Service;

// A range of 0..0 is a size probe. A resource whose length is announced reports SizeKnown with
// that length, even after two redirects. A chunked one has no announced length, so the probe falls
// through to an ordinary completion with total 0.
TEST(ServiceRange, SizeProbeReportsTheAnnouncedSizeOrCompletes)
{
    struct Case
    {
        const char* path;
        int code;
        std::int64_t total;
        // Empty when the event carries no curl result, as with SizeKnown.
        boost::optional<CURLcode> curl;
    };
    const Case cases[] = {
        {"/bytes/777", hftp::SizeKnown, 777, boost::none},
        {"/redirect/2?to=/bytes/777", hftp::SizeKnown, 777, boost::none},
        {"/bytes/777?mode=chunked", hftp::Completed, 0, CURLE_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ObserverPtr observer = NewObserver();
        PerformAndDestroy(RangeService(ServerUrl(c.path), 0, 0, observer));
        // Exactly one event, whichever way the probe ends.
        ASSERT_EQ(1u, observer->calls.size());
        EXPECT_EQ(c.code, observer->calls[0].code);
        EXPECT_EQ(c.total, observer->calls[0].total);
        EXPECT_EQ(c.curl, observer->calls[0].curl);
    }
}

// /range answers 206 with exactly the range; /norange and the chunked /bytes answer 200
// with the whole resource, from which the range is cut out.
TEST(ServiceRange, DeliversExactlyTheRequestedBytes)
{
    struct Case
    {
        const char* path;
        std::int64_t first;
        std::int64_t last;
        std::size_t offset;
        std::size_t size;
        std::int64_t total;
        CURLcode curl;
    };
    // Negative bounds pick an end: -1..500 is the last 500 bytes, offset 10000 - 500 = 9500, and
    // any negative last, like -5, runs to the end (10 to 10000 is 9990 bytes). A last past the end
    // is clipped: 9500..10499 of 10000 gives 500 bytes. Where the server sends the whole resource,
    // stopping early ends curl with CURLE_WRITE_ERROR, while a range that reaches the resource's
    // end gives CURLE_OK. The chunked case reports total 0 because no length is announced.
    const Case cases[] = {
        {"/range/10000", 100, 199, 100, 100, 10000, CURLE_OK},
        {"/range/10000", 9000, -1, 9000, 1000, 10000, CURLE_OK},
        {"/range/10000", -1, 500, 9500, 500, 10000, CURLE_OK},
        {"/range/10000", 1, -1, 1, 9999, 10000, CURLE_OK},
        {"/range/10000", 10, -5, 10, 9990, 10000, CURLE_OK},
        {"/range/10000", 0, -1, 0, 10000, 10000, CURLE_OK},
        {"/norange/10000", 0, 99, 0, 100, 10000, CURLE_WRITE_ERROR},
        {"/norange/10000", 100, 199, 100, 100, 10000, CURLE_WRITE_ERROR},
        {"/norange/10000", 5000, 5099, 5000, 100, 10000, CURLE_WRITE_ERROR},
        {"/norange/10000", 9000, -1, 9000, 1000, 10000, CURLE_OK},
        {"/norange/10000", 9500, 10499, 9500, 500, 10000, CURLE_OK},
        {"/bytes/10000?mode=chunked", 4000, 8999, 4000, 5000, 0, CURLE_WRITE_ERROR},
        // Ranges that start and end inside libcurl's large reads, off any block boundary.
        {"/range/1000000", 3, 600002, 3, 600000, 1000000, CURLE_OK},
        {"/norange/1000000", 5000, 104999, 5000, 100000, 1000000, CURLE_WRITE_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.first) + ".." + std::to_string(c.last));
        const ObserverPtr observer = NewObserver();
        PerformAndDestroy(RangeService(ServerUrl(c.path), c.first, c.last, observer));
        EXPECT_TRUE(observer->body == PatternBody(c.size, c.offset)) << observer->body.size();
        // No delivered block may exceed Service::MaxBlockSize, even when curl hands over larger
        // reads.
        EXPECT_LE(observer->largestBlock, Service::MaxBlockSize);
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        // Completed even when curl reports CURLE_WRITE_ERROR: stopping once the range is collected
        // still counts as success.
        EXPECT_EQ(hftp::Completed, events[0].code);
        EXPECT_EQ(c.curl, events[0].curl);
        EXPECT_EQ(c.total, events[0].total);
    }
}

TEST(ServiceRange, RangeThatCannotBeFoundInTheBodyIsBroken)
{
    struct Case
    {
        const char* path;
        std::int64_t first;
        std::int64_t last;
        CURLcode curl;
    };
    const Case cases[] = {
        // The whole resource came back: where the last 500 bytes start is not known.
        {"/bytes/10000?mode=close", -1, 500, CURLE_WRITE_ERROR},
        {"/norange/10000", -1, 500, CURLE_WRITE_ERROR},
        // A range that ends before it starts.
        {"/norange/10000", 200, 100, CURLE_WRITE_ERROR},
        {"/range/10000", 200, 100, CURLE_WRITE_ERROR},
        // The whole resource ends before the range starts.
        {"/norange/1000", 2000, 2999, CURLE_OK},
        {"/norange/0", 100, -1, CURLE_OK},

    };
    // Whatever curl's own result, no byte reaches the observer and the single event is
    // TransferBroken.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.first) + ".." + std::to_string(c.last));
        const ObserverPtr observer = NewObserver();
        PerformAndDestroy(RangeService(ServerUrl(c.path), c.first, c.last, observer));
        EXPECT_TRUE(observer->body.empty());
        ASSERT_EQ(1u, observer->calls.size());
        EXPECT_EQ(hftp::TransferBroken, observer->calls[0].code);
        EXPECT_EQ(c.curl, observer->calls[0].curl);
    }
}

// A server that honours ranges answers 416 to a start past its end. That ends as OtherError
// carrying the status, unlike the TransferBroken of the /norange case with the same bounds.
TEST(ServiceRange, UnsatisfiableRangeEndsWithTheErrorStatus)
{
    const ObserverPtr observer = NewObserver();
    PerformAndDestroy(RangeService(ServerUrl("/range/1000"), 2000, 2999, observer));
    ASSERT_EQ(1u, observer->calls.size());
    EXPECT_EQ(hftp::OtherError, observer->calls[0].code);
    EXPECT_EQ(416, observer->calls[0].http);
}

} // namespace
} // namespace test
} // namespace corvane
