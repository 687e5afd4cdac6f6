/*
 * Tests of the shared policy, where every active object of one tag runs on one worker that is
 * created on first use. The tests race first uses of the worker, create an object inside a job,
 * tear the worker down while an object is attached, and destroy the worker from one of its own
 * jobs. Each time they check that a later object still gets a working thread. TearDown destroys
 * the worker so every test starts from an empty slot.
 */
#include "aotl/aotl.h"
#include "tests/aotl/Latch.h"
#include "tests/aotl/NoDeadlinePolicy.h"
#include "tests/aotl/Probe.h"
#include "tests/support/ProcessThreads.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using namespace aotltest;
using boost::placeholders::_1;
typedef AOTL::SharedThread<struct SharedTestTag, std::exception, aotltest::NoDeadlinePolicy> Shared;
typedef AOTL::detail::ActiveObject<Probe, Shared> SharedProbe;

class SharedThreadTest : public ::testing::Test
{
protected:
    void TearDown() override { Shared::DestroyWorker(); }

    // Starts count threads that run body together, and joins them.
    template <class Body>
    static void RunTogether(int count, const Body& body)
    {
        // Each thread counts down and then waits, so all of them call body at about the same
        // moment, making a race on first use likely.
        Latch ready(count);
        std::vector<boost::thread> threads;
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([&ready, &body, i] {
                ready.CountDown();
                ready.Wait();
                body(i);
            });
        }
        for (boost::thread& t : threads)
            t.join();
    }

    static void PostToWorker(const Shared::Job::Action& work)
    {
        // Builds a Job from work alone, with 0 and empty actions for its other arguments, and
        // posts it directly to the shared worker without any active object.
        Shared::Worker()->Post(Shared::Job(0, work, Shared::Job::ErrorAction(), Shared::Job::Action()));
    }
};

TEST_F(SharedThreadTest, RacingCallersGetOneWorker)
{
    const int racers = 4;
    // Ten rounds, each ending with DestroyWorker, so every round races a fresh creation.
    for (int round = 0; round < 10; ++round) {
        std::vector<Shared::WorkerType*> seen(racers);
        RunTogether(racers, [&seen](int i) { seen[i] = Shared::Worker(); });
        // All four threads must have seen the same worker that a later call still returns.
        for (Shared::WorkerType* worker : seen)
            EXPECT_EQ(worker, Shared::Worker());
        Shared::DestroyWorker();
    }
}

TEST_F(SharedThreadTest, RacingFirstObjectsLiveOnOneThread)
{
    Record records[2];
    RunTogether(2, [&records](int i) {
        int constructions = 0;
        // Each probe is built and destroyed within its own thread's body.
        SharedProbe probe(records[i], constructions);
    });
    // Nonzero shows both constructors ran; equal ids show a single worker; a differing id shows
    // that worker is not the test thread.
    EXPECT_NE(records[0].ConstructedOn(), 0u);
    EXPECT_EQ(records[0].ConstructedOn(), records[1].ConstructedOn());
    EXPECT_NE(records[0].ConstructedOn(), CurrentThread());
}

TEST_F(SharedThreadTest, ObjectCreatedInsideASharedJobIsBuiltAtOnce)
{
    Record outerRecord;
    Record innerRecord;
    int constructions = 0;
    SharedProbe outer(outerRecord, constructions);
    // Queued, the creation and the call would wait behind the job that waits for them.
    const int sum = outer.Call([&](Probe&) {
        SharedProbe inner(innerRecord, constructions);
        // The inner probe is built right away on the current thread, which is the worker, instead
        // of being queued.
        EXPECT_EQ(innerRecord.ConstructedOn(), CurrentThread());
        return inner.Call(boost::bind(&Probe::Add, _1, 1, 2));
    });
    EXPECT_EQ(sum, 3);
    EXPECT_EQ(innerRecord.ConstructedOn(), outerRecord.ConstructedOn());
    // The inner probe is destroyed when the job's lambda returns, still on the worker.
    EXPECT_EQ(innerRecord.DestroyedOn(), outerRecord.ConstructedOn());
}

TEST_F(SharedThreadTest, TeardownWaitsForAttachedClientsThenAFreshWorkerStarts)
{
    Record first;
    int constructions = 0;
    SharedProbe* const probe = new SharedProbe(first, constructions);
    std::atomic<bool> tornDown(false);
    // DestroyWorker runs on another thread and must not finish while the probe is attached.
    boost::thread teardown([&] {
        Shared::DestroyWorker();
        tornDown = true;
    });
    // The attached object keeps its worker running until it is destroyed.
    EXPECT_EQ(probe->Call(boost::bind(&Probe::Add, _1, 2, 2)), 4);
    probe->Post(boost::bind(&Probe::Note, _1, std::string("posted during teardown")));
    // With the probe alive, calls still work and the teardown has not finished.
    EXPECT_FALSE(tornDown);
    delete probe;
    teardown.join();
    EXPECT_TRUE(tornDown);
    // The note posted during teardown ran before the Probe was destroyed, so the waiting teardown
    // did not drop it.
    EXPECT_EQ(first.Entries(), (std::vector<std::string>{"posted during teardown", "destroyed"}));

    Shared::DestroyWorker(); // an empty slot: nothing to do
    Record second;
    SharedProbe fresh(second, constructions);
    // A fresh worker starts for the new object; the probe was built on the same thread that now
    // answers its calls.
    EXPECT_TRUE(fresh.Call([&fresh](Probe&) { return fresh.IsWorkerThread(); }));
    EXPECT_EQ(second.ConstructedOn(), fresh.Call(boost::bind(&Probe::Thread, _1)));
}

TEST_F(SharedThreadTest, WorkerDestroyedFromItsOwnJob)
{
    const std::size_t threads = corvane::test::BaselineThreadCount();
    Latch released;
    {
        const boost::shared_ptr<Sentinel> sentinel = boost::make_shared<Sentinel>(released);
        // The job destroys the worker that runs it. The sentinel captured by copy opens released
        // only when every copy of the job is gone.
        PostToWorker([sentinel] { Shared::DestroyWorker(); });
    }
    released.Wait();
    // The worker's thread must then end by itself, bringing the process back to the baseline
    // thread count.
    EXPECT_EQ(threads, corvane::test::SettledThreadCount(threads)) << "the detached thread did not end";

    Record record;
    int constructions = 0;
    // A new object gets a newly created worker, as the answer 3 + 4 = 7 shows.
    SharedProbe probe(record, constructions);
    EXPECT_EQ(probe.Call(boost::bind(&Probe::Add, _1, 3, 4)), 7);
}

} // namespace
