// The stall limit of pooled transfers: the pool must drive libcurl's speed check also while no
// byte arrives, and must not end a slow transfer that still moves.
#include "hftp/EventCode.h"
#include "hftp/ProxyInfo.h"
#include "hftp/TearDownProcessObjects.h"
#include "hftp/detail/PooledService.h"
#include "tests/hftp/SchedulingSupport.h"
#include "tests/support/TestServer.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <memory>

namespace corvane {
namespace test {
namespace {

class PooledStallTest : public ::testing::Test
{
protected:
    void TearDown() override { hftp::TearDownProcessObjects(); }
};

TEST_F(PooledStallTest, SilenceEndsTheTransferAndASlowTrickleDoesNot)
{
    const struct
    {
        const char* path;
        long timeout;
        int code;
        std::string body;
        // The longest pause the server must have made between two sends, as it recorded them.
        double pause;
    } cases[] = {
        {"/stall/30?length=100000&body=1000", 1, hftp::ConnectionFailed, PatternBody(1000), 0.0},
        {"/trickle/10?delay=500", 2, hftp::Completed, PatternBody(10), 0.45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string tag = SentTag("pooled-stall");
        const auto observer = boost::make_shared<EndObserver>();
        std::unique_ptr<hftp::detail::PooledService> service(
            new hftp::detail::PooledService(ServerUrl(c.path + std::string("&tag=") + tag), observer,
                                            hftp::ProxyInfo(), "", "", c.timeout, {}));
        observer->WaitForEnd();
        service.reset();
        const std::vector<Terminal> ends = observer->Terminals();
        ASSERT_EQ(1u, ends.size());
        EXPECT_EQ(c.code, ends[0].code);
        EXPECT_TRUE(observer->Body() == c.body);
        if (c.pause > 0) {
            EXPECT_GE(Sent(tag).gap, c.pause);
        }
    }
}

} // namespace
} // namespace test
} // namespace corvane
