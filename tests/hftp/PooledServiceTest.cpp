// Pooled services: many transfers on the one shared worker, and what releasing one does.
#include "hftp/detail/PooledService.h"
#include "hftp/EventCode.h"
#include "hftp/ProxyInfo.h"
#include "hftp/TearDownProcessObjects.h"
#include "tests/hftp/SchedulingSupport.h"
#include "tests/support/TestServer.h"

#include <atomic>
#include <boost/make_shared.hpp>
#include <boost/thread/thread.hpp>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace corvane {
namespace test {
namespace {

using hftp::detail::PooledService;

typedef boost::shared_ptr<EndObserver> ObserverPtr;
typedef std::unique_ptr<PooledService> PooledPtr;

PooledPtr Pooled(const std::string& url, const ObserverPtr& observer)
{
    return PooledPtr(new PooledService(url, observer, hftp::ProxyInfo(), "", "", 0, {}));
}

class PooledServiceTest : public ::testing::Test
{
protected:
    void TearDown() override { hftp::TearDownProcessObjects(); }
};

TEST_F(PooledServiceTest, HundredTransfersAtOnceAllArriveWholeOnTheSharedWorker)
{
    const char* const modes[] = {"", "?mode=close", "?mode=chunked"};
    std::vector<ObserverPtr> observers;
    std::vector<PooledPtr> services;
    for (int i = 0; i < 100; ++i) {
        observers.push_back(boost::make_shared<EndObserver>());
        const std::string path = "/bytes/" + std::to_string(i * 997) + modes[i % 3];
        services.push_back(Pooled(ServerUrl(path), observers.back()));
    }
    std::set<boost::thread::id> threads;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        observers[i]->WaitForEnd();
        const std::vector<Terminal> ends = observers[i]->Terminals();
        ASSERT_EQ(1u, ends.size());
        EXPECT_EQ(hftp::Completed, ends[0].code);
        EXPECT_TRUE(observers[i]->Body() == PatternBody(i * 997));
        const std::set<boost::thread::id> own = observers[i]->Threads();
        threads.insert(own.begin(), own.end());
    }
    ASSERT_EQ(1u, threads.size());
    EXPECT_EQ(SharedWorkerThread(), *threads.begin());
}

TEST_F(PooledServiceTest, EndsAreMappedFromLibcurlAndFromTheHeaders)
{
    const struct
    {
        std::string url;
        int code;
    } cases[] = {
        {ServerUrl("/bytes/0"), hftp::Completed},
        {ServerUrl("/drop/1000/500"), hftp::TransferBroken},
        {ServerUrl("/status/404"), hftp::NotFound},
        {ClosedPortUrl("/bytes/10"), hftp::ConnectionFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const ObserverPtr observer = boost::make_shared<EndObserver>();
        PooledPtr service = Pooled(c.url, observer);
        observer->WaitForEnd();
        service.reset();
        const std::vector<Terminal> ends = observer->Terminals();
        ASSERT_EQ(1u, ends.size());
        EXPECT_EQ(c.code, ends[0].code);
    }
}

// The release aborts the transfer and returns only after the observer has heard Cancelled.
TEST_F(PooledServiceTest, ReleasingARunningTransferEndsItWithCancelledBeforeTheReleaseReturns)
{
    const struct
    {
        const char* path;
        bool afterData;
    } cases[] = {{"/slow/1000000/50000", true}, {"/stall/30", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ObserverPtr observer = boost::make_shared<EndObserver>();
        PooledPtr service = Pooled(ServerUrl(c.path), observer);
        if (c.afterData)
            observer->WaitForBody(1);
        else
            observer->WaitForHeader();
        service.reset();
        const std::vector<Terminal> ends = observer->Terminals();
        ASSERT_EQ(1u, ends.size());
        EXPECT_EQ(hftp::Cancelled, ends[0].code);
        EXPECT_EQ(0u, ends[0].size);
        EXPECT_FALSE(ends[0].hasData);
        EXPECT_EQ(c.afterData, !observer->Body().empty());
    }
}

TEST_F(PooledServiceTest, ReleasingAfterTheEndSendsNothingMore)
{
    const ObserverPtr observer = boost::make_shared<EndObserver>();
    PooledPtr service = Pooled(ServerUrl("/bytes/5000"), observer);
    observer->WaitForEnd();
    service.reset();
    const std::vector<Terminal> ends = observer->Terminals();
    ASSERT_EQ(1u, ends.size());
    EXPECT_EQ(hftp::Completed, ends[0].code);
}

// What a client keeps beside a transfer and frees once it has released it.
struct ClientState
{
    bool observerGone = false;
};

// Writes into the client's state when it goes.
class NotingObserver : public EndObserver
{
public:
    explicit NotingObserver(ClientState* state) : state(state) {}
    ~NotingObserver() override { state->observerGone = true; }

private:
    ClientState* const state;
};

// The service holds the only reference to the observer: the release returns once the
// observer is gone, whether the transfer still ran or had ended, so the client may free
// what the observer's destructor touches right after it.
TEST_F(PooledServiceTest, TheReleaseReturnsOnlyOnceTheServiceHasLetGoOfItsObserver)
{
    for (const bool running : {false, true})
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(running ? "running" : "ended");
            std::unique_ptr<ClientState> state(new ClientState);
            PooledPtr service;
            {
                const boost::shared_ptr<NotingObserver> observer =
                    boost::make_shared<NotingObserver>(state.get());
                service = Pooled(ServerUrl(running ? "/stall/30" : "/bytes/1000"), observer);
                if (running)
                    observer->WaitForHeader();
                else
                    observer->WaitForEnd();
            }
            service.reset();
            EXPECT_TRUE(state->observerGone);
            state.reset();
        }
}

// On the shared worker the pool is used directly: a queued call there would wait for itself.
TEST_F(PooledServiceTest, CanBeCreatedAndReleasedFromAJobOnTheSharedWorker)
{
    const ObserverPtr observer = boost::make_shared<EndObserver>();
    std::shared_ptr<PooledPtr> service = std::make_shared<PooledPtr>();
    std::promise<void> created, released;
    PooledService::PostToSharedWorker([&] {
        *service = Pooled(ServerUrl("/bytes/3000"), observer);
        created.set_value();
    });
    created.get_future().wait();
    observer->WaitForEnd();
    PooledService::PostToSharedWorker([&] {
        service->reset();
        released.set_value();
    });
    released.get_future().wait();
    EXPECT_TRUE(observer->Body() == PatternBody(3000));
    EXPECT_EQ(1u, observer->Terminals().size());
}

// Threads creating services hold the manager's lock while they wait for the shared worker;
// the worker meanwhile releases other pooled services. Neither may wait for the other.
TEST_F(PooledServiceTest, CreatorsAndReleasesOnTheSharedWorkerDoNotWaitForEachOther)
{
    const int creators = 4, rounds = 25;
    std::vector<std::vector<ObserverPtr>> observers(creators);
    std::atomic<int> pending(creators * rounds);
    std::promise<void> allReleased;
    std::vector<boost::thread> threads;
    for (int t = 0; t < creators; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                observers[t].push_back(boost::make_shared<EndObserver>());
                // The job holds the only reference, so the release runs on the worker.
                boost::function<void()> release = [service = boost::shared_ptr<PooledService>(
                                                       Pooled(ServerUrl("/bytes/2000"), observers[t].back())),
                                                   &pending, &allReleased]() mutable {
                    service.reset();
                    if (--pending == 0)
                        allReleased.set_value();
                };
                PooledService::PostToSharedWorker(std::move(release));
            }
        });
    }
    for (boost::thread& thread : threads)
        thread.join();
    allReleased.get_future().wait();
    for (const std::vector<ObserverPtr>& own : observers)
        for (const ObserverPtr& observer : own) {
            const std::vector<Terminal> ends = observer->Terminals();
            ASSERT_EQ(1u, ends.size());
            EXPECT_TRUE(ends[0].code == hftp::Completed || ends[0].code == hftp::Cancelled) << ends[0].code;
        }
}

} // namespace
} // namespace test
} // namespace corvane
