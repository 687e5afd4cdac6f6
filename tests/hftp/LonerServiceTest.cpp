// Loner services: a thread of their own per transfer, a release that waits for the end.
#include "hftp/detail/LonerService.h"
#include "hftp/EventCode.h"
#include "hftp/ProxyInfo.h"
#include "tests/hftp/SchedulingSupport.h"
#include "tests/support/TestServer.h"

#include <atomic>
#include <boost/make_shared.hpp>
#include <future>
#include <gtest/gtest.h>
#include <memory>

namespace corvane {
namespace test {
namespace {

using hftp::detail::LonerService;

typedef boost::shared_ptr<EndObserver> ObserverPtr;
typedef std::unique_ptr<LonerService> LonerPtr;

// Builds a loner service for a test server path, with a default ProxyInfo, two empty strings, a
// zero and an empty list.
LonerPtr Loner(const std::string& path, const boost::shared_ptr<hftp::IObserver>& observer)
{
    return LonerPtr(new LonerService(ServerUrl(path), observer, hftp::ProxyInfo(), "", "", 0, {}));
}

TEST(LonerService, ReleasingARunningTransferWaitsForItsOwnEnd)
{
    // Counting before the test starts keeps threads left by other tests out of the final
    // comparison.
    const int before = CountThreadsNamed("AOTL::WorkerThread");
    const ObserverPtr observer = boost::make_shared<EndObserver>();
    LonerPtr service = Loner("/slow/200000/400000", observer);
    // The release comes only after WaitForBody returns, while the transfer is still running.
    observer->WaitForBody(1);
    // The reset blocks until the transfer ends, so the terminal event and the whole body are
    // already recorded when it returns.
    service.reset();
    const std::vector<Terminal> ends = observer->Terminals();
    ASSERT_EQ(1u, ends.size());
    EXPECT_EQ(hftp::Completed, ends[0].code);
    EXPECT_TRUE(observer->Body() == PatternBody(200000));
    // WaitUntil retries, because the thread may take a moment to exit after the transfer ends.
    EXPECT_TRUE(WaitUntil([&] { return CountThreadsNamed("AOTL::WorkerThread") == before; }));
}

TEST(LonerService, EachRunsOnAThreadOfItsOwn)
{
    const ObserverPtr first = boost::make_shared<EndObserver>(), second = boost::make_shared<EndObserver>();
    LonerPtr one = Loner("/bytes/10000", first), other = Loner("/bytes/10000", second);
    one->Wait();
    other->Wait();
    // Each observer was called from one thread; the two threads differ, and neither one is the
    // test thread.
    ASSERT_EQ(1u, first->Threads().size());
    ASSERT_EQ(1u, second->Threads().size());
    EXPECT_NE(*first->Threads().begin(), *second->Threads().begin());
    EXPECT_EQ(0u, first->Threads().count(boost::this_thread::get_id()));
}

// Calls Wait on its own service from its first header notification.
class WaitingObserver : public EndObserver
{
public:
    // Only the first header call waits for the test to publish the service pointer, then calls
    // Wait on its own service from the transfer's thread. The exchange keeps this to a single
    // call.
    bool OnHeader(hftp::IDownloadStatus* status) override
    {
        if (!waited.exchange(true)) {
            ready.wait();
            service.load()->Wait();
            waitReturned = true;
        }
        return EndObserver::OnHeader(status);
    }

    std::shared_future<void> ready;
    // This is atomic because the test thread writes it while the transfer's thread reads it.
    std::atomic<hftp::IService*> service{nullptr};
    std::atomic<bool> waited{false};
    std::atomic<bool> waitReturned{false};
};

TEST(LonerService, WaitFromItsOwnObserverReturnsAtOnceAndWaitFromElsewhereAfterTheEnd)
{
    const boost::shared_ptr<WaitingObserver> observer = boost::make_shared<WaitingObserver>();
    std::promise<void> ready;
    // The transfer may start before the constructor returns, so the observer blocks on this future
    // until the service pointer is set.
    observer->ready = ready.get_future().share();
    LonerPtr service = Loner("/bytes/50000", observer);
    observer->service = service.get();
    ready.set_value();
    // The transfer cannot end while its header call is blocked inside Wait, so waitReturned being
    // true shows that the nested Wait returned at once.
    service->Wait();
    EXPECT_TRUE(observer->waitReturned);
    const std::vector<Terminal> ends = observer->Terminals();
    ASSERT_EQ(1u, ends.size());
    EXPECT_EQ(hftp::Completed, ends[0].code);
    EXPECT_TRUE(observer->Body() == PatternBody(50000));
}

} // namespace
} // namespace test
} // namespace corvane
