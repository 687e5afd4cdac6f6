// The services manager and the process teardown: one manager, an idle ticker, and no
// thread of the library left once the teardown has returned.
#include "hftp/detail/ServicesManager.h"
#include "hftp/EventCode.h"
#include "hftp/ProxyInfo.h"
#include "hftp/TearDownProcessObjects.h"
#include "hftp/detail/PooledService.h"
#include "tests/hftp/SchedulingSupport.h"
#include "tests/support/TestServer.h"

#include <atomic>
#include <boost/make_shared.hpp>
#include <boost/thread/thread.hpp>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace corvane {
namespace test {
namespace {

using hftp::detail::PooledService;
using hftp::detail::ServicesManager;

class ServicesManagerTest : public ::testing::Test
{
protected:
    void TearDown() override { hftp::TearDownProcessObjects(); }
};

TEST_F(ServicesManagerTest, ThreadsAskingAtOnceGetOneManagerAndOneTicker)
{
    const int racers = 8;
    for (int round = 0; round < 5; ++round) {
        std::vector<ServicesManager*> seen(racers);
        std::promise<void> start;
        std::shared_future<void> go = start.get_future().share();
        std::vector<boost::thread> threads;
        for (int i = 0; i < racers; ++i)
            threads.emplace_back([&seen, go, i] {
                go.wait();
                seen[i] = &ServicesManager::Instance();
            });
        start.set_value();
        for (boost::thread& thread : threads)
            thread.join();
        for (ServicesManager* manager : seen)
            EXPECT_EQ(&ServicesManager::Instance(), manager);
        EXPECT_TRUE(WaitUntil([] { return CountThreadsNamed("hftp::ServicesManager") == 1; }));
        EXPECT_EQ(1, CountThreadsNamed("AOTL::WorkerThread"));
        hftp::TearDownProcessObjects();
    }
}

TEST_F(ServicesManagerTest, TheTickerRunsAtIdlePriority)
{
    const int before = CountIdleThreads();
    ServicesManager::Instance();
    EXPECT_TRUE(WaitUntil([&] { return CountIdleThreads() == before + 1; }));
    hftp::TearDownProcessObjects();
    EXPECT_TRUE(WaitUntil([&] { return CountIdleThreads() == before; }));
}

// Each round is a download as the plug-in makes it: one pooled transfer, its release, then
// the teardown. Every round starts without any thread of the library, so it runs on new ones.
// The process's thread count is compared from the second round on: the system may keep
// threads of its own that the first transfer started.
TEST_F(ServicesManagerTest, TeardownLeavesNoThreadAndTheNextDownloadStartsAfresh)
{
    hftp::TearDownProcessObjects();
    ASSERT_TRUE(WaitUntil([] { return CountLibraryThreads() == 0; }));
    int threadsAfterFirst = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const boost::shared_ptr<EndObserver> observer = boost::make_shared<EndObserver>();
        std::unique_ptr<PooledService> service(
            new PooledService(ServerUrl("/bytes/100000"), observer, hftp::ProxyInfo(), "", "", 0, {}));
        EXPECT_EQ(1, CountThreadsNamed("AOTL::WorkerThread"));
        EXPECT_TRUE(WaitUntil([] { return CountThreadsNamed("hftp::ServicesManager") == 1; }));
        observer->WaitForEnd();
        service.reset();
        hftp::TearDownProcessObjects();
        EXPECT_TRUE(WaitUntil([] { return CountLibraryThreads() == 0; }));
        if (round == 0)
            threadsAfterFirst = CountThreads();
        else
            EXPECT_TRUE(WaitUntil([&] { return CountThreads() == threadsAfterFirst; }));
        ASSERT_EQ(1u, observer->Terminals().size());
        EXPECT_EQ(hftp::Completed, observer->Terminals()[0].code);
        EXPECT_TRUE(observer->Body() == PatternBody(100000));
    }
}

// A job holds the shared worker when the teardown begins: the pool's disposal is queued
// behind it, so the teardown returns only after that job has ended.
TEST_F(ServicesManagerTest, TheTeardownWaitsForTheJobHoldingTheSharedWorker)
{
    ServicesManager::Instance();
    std::atomic<bool> tornDown(false);
    std::atomic<bool> teardownBegan(false);
    std::atomic<bool> tornDownWhileHeld(false);
    std::atomic<bool> jobEnded(false);
    PooledService::PostToSharedWorker([&] {
        // The teardown empties the manager's slot before anything else.
        teardownBegan = WaitUntil([] { return !ServicesManager::OnSharedWorker(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        tornDownWhileHeld = tornDown.load();
        jobEnded = true;
    });
    std::atomic<bool> jobEndedAtReturn(false);
    boost::thread teardown([&] {
        hftp::TearDownProcessObjects();
        jobEndedAtReturn = jobEnded.load();
        tornDown = true;
    });
    teardown.join();
    EXPECT_TRUE(teardownBegan);
    EXPECT_FALSE(tornDownWhileHeld) << "the teardown returned while the job held the worker";
    EXPECT_TRUE(jobEndedAtReturn);
    EXPECT_TRUE(WaitUntil([] { return CountLibraryThreads() == 0; }));
}

} // namespace
} // namespace test
} // namespace corvane
