/*
 * Tests WorkerThread with ActiveJob jobs. It checks the order of jobs from each poster, and jobs
 * posted from inside a job. It checks how each kind of throw reaches the error and disposed
 * actions, and that the worker knows its own thread and name. It also checks the attach and detach
 * count with its last action, a destructor that keeps running jobs until the last client detaches,
 * and a worker deleted by its own job. Work builds a job that has only work, and RunOn posts a job
 * and blocks until it has run.
 */
#include "aotl/detail/WorkerThread.h"
#include "aotl/detail/ActiveJob.h"
#include "aotl/detail/Platform.h"
#include "tests/aotl/Latch.h"
#include "tests/aotl/NoDeadlinePolicy.h"
#include "tests/aotl/ThreadName.h"
#include "tests/support/ProcessThreads.h"

#include <boost/make_shared.hpp>
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using aotltest::Latch;
using aotltest::Sentinel;
// Jobs report errors as std::exception, so every error action takes a const std::exception&.
typedef AOTL::detail::ActiveJob<std::exception> Job;
typedef AOTL::detail::WorkerThread<struct WorkerTestTag, Job, aotltest::NoDeadlinePolicy> Worker;

// Builds a job with identifier 0 and empty error and disposed actions; the fourth argument is the
// one the routing test counts as disposed.
Job Work(const Job::Action& work)
{
    return Job(0, work, Job::ErrorAction(), Job::Action());
}

// Posts a job and waits until it has run.
void RunOn(Worker& worker, const Job::Action& work)
{
    // The latch lives on this stack frame; Wait keeps the frame alive until the job has counted
    // down, so the captured references stay valid.
    Latch done;
    worker.Post(Work([&] {
        work();
        done.CountDown();
    }));
    done.Wait();
}

TEST(WorkerThread, RunsJobsOfEachPosterInItsOrder)
{
    const int posters = 4;
    const int perPoster = 2000;
    Worker worker;
    // There is no lock, because every push happens inside a job on the worker's single thread, and
    // the test reads it only after RunOn.
    std::vector<std::pair<int, int>> seen; // touched only by jobs
    std::vector<boost::thread> threads;
    for (int p = 0; p < posters; ++p) {
        threads.emplace_back([&worker, &seen, p] {
            for (int i = 0; i < perPoster; ++i)
                worker.Post(Work([&seen, p, i] { seen.push_back(std::make_pair(p, i)); }));
        });
    }
    for (boost::thread& t : threads)
        t.join();
    RunOn(worker, [] {});

    ASSERT_EQ(seen.size(), static_cast<size_t>(posters * perPoster));
    // next[p] is the index expected next from poster p. For example, poster 2's entries must read
    // 0, 1, 2 in turn, while entries from other posters may sit between them.
    std::vector<int> next(posters, 0);
    for (const std::pair<int, int>& job : seen) {
        ASSERT_EQ(job.second, next[job.first]) << "poster " << job.first;
        ++next[job.first];
    }
}

TEST(WorkerThread, JobPostedFromAJobRunsAfterIt)
{
    Worker worker;
    std::vector<std::string> order;
    Latch done;
    worker.Post(Work([&] {
        order.push_back("outer begins");
        // The inner job is posted while the outer job is still running.
        worker.Post(Work([&] {
            order.push_back("inner");
            done.CountDown();
        }));
        order.push_back("outer ends");
    }));
    done.Wait();
    // "outer ends" coming before "inner" shows the inner job was queued, not run inline inside
    // Post.
    EXPECT_EQ(order, (std::vector<std::string>{"outer begins", "outer ends", "inner"}));
}

// One row of the routing table: the job's work, whether it gets an error action, and the error
// calls, error text and disposed calls expected.
struct Outcome
{
    const char* name;
    std::function<void()> work; // empty: the job has no work
    bool withErrorAction;
    std::function<void(const std::exception&)> errorAction;
    int errorCalls;
    std::string errorText;
    int disposedCalls;
};

TEST(WorkerThread, RoutesWhatAJobThrows)
{
    const std::function<void(const std::exception&)> quiet;
    // A thrown int reaches the error action as the text "Unknown exception". A disposed exception
    // runs only the disposed action. A disposed exception thrown by the error action itself leaves
    // the disposed count at 0.
    const Outcome cases[] = {
        {"returns", [] {}, true, quiet, 0, "", 0},
        {"no work at all", nullptr, true, quiet, 0, "", 0},
        {"runtime_error keeps its text", [] { throw std::runtime_error("disk full"); }, true, quiet, 1,
         "disk full", 0},
        {"logic_error keeps its text", [] { throw std::logic_error("bad state"); }, true, quiet, 1,
         "bad state", 0},
        {"int becomes Unknown exception", [] { throw 42; }, true, quiet, 1, "Unknown exception", 0},
        {"disposed runs the disposed action only", [] { throw boost::disposed_exception(); }, true, quiet, 0,
         "", 1},
        {"error dropped without error action", [] { throw std::runtime_error("lost"); }, false, quiet, 0, "",
         0},
        {"disposed from the error action is ignored", [] { throw std::runtime_error("first"); }, true,
         [](const std::exception&) { throw boost::disposed_exception(); }, 1, "first", 0},
    };
    Worker worker;
    for (const Outcome& c : cases) {
        SCOPED_TRACE(c.name);
        int errorCalls = 0;
        int disposedCalls = 0;
        std::string errorText;
        bool keptDerivedType = false;
        Job::ErrorAction onError;
        if (c.withErrorAction) {
            // Records each call, the what() text, and whether the object received is a
            // std::runtime_error, then runs the row's own error action if there is one.
            onError = [&](const std::exception& e) {
                ++errorCalls;
                errorText = e.what();
                keptDerivedType = dynamic_cast<const std::runtime_error*>(&e) != 0;
                if (c.errorAction)
                    c.errorAction(e);
            };
        }
        Job::Action work;
        if (c.work)
            work = c.work;
        worker.Post(Job(0, work, onError, [&] { ++disposedCalls; }));
        // RunOn returning proves the faulty job has finished and the worker thread still takes
        // jobs.
        RunOn(worker, [] {}); // the worker survived and runs the next job

        EXPECT_EQ(errorCalls, c.errorCalls);
        EXPECT_EQ(errorText, c.errorText);
        EXPECT_EQ(disposedCalls, c.disposedCalls);
        // Even when a std::runtime_error is thrown, the error action never receives one; only its
        // what() text survives.
        EXPECT_FALSE(keptDerivedType);
    }
}

TEST(WorkerThread, KnowsItsOwnThreadOnly)
{
    Worker worker;
    EXPECT_FALSE(worker.IsWorkerThread());
    bool onWorker = false;
    AOTL::detail::Platform::ThreadId id = 0;
    RunOn(worker, [&] {
        onWorker = worker.IsWorkerThread();
        id = AOTL::detail::Platform::CurrentThreadId();
    });
    EXPECT_TRUE(onWorker);
    EXPECT_NE(id, AOTL::detail::Platform::CurrentThreadId());
    bool onOther = true;
    boost::thread other([&] { onOther = worker.IsWorkerThread(); });
    other.join();
    EXPECT_FALSE(onOther);
}

TEST(WorkerThread, NamesItsThread)
{
    Worker worker;
    std::string name;
    RunOn(worker, [&] { name = aotltest::CurrentThreadName(); });
    // The name is 18 characters, so on Linux the expected value is "AOTL::WorkerThr".
    EXPECT_EQ(name, aotltest::ExpectedThreadName("AOTL::WorkerThread"));
}

TEST(WorkerThread, LastDetachRunsTheLastActionAndTheCountStaysAtZero)
{
    Worker worker;
    int lastActions = 0;
    const Worker::Action last = [&] { ++lastActions; };

    // With no client attached, the count must stay at zero rather than go to minus one.
    worker.Detach(last); // no client: counts as the last detach
    EXPECT_EQ(lastActions, 1);
    worker.Attach();
    worker.Attach();
    // The count drops from 2 to 1, so the last action does not run yet.
    worker.Detach(last);
    EXPECT_EQ(lastActions, 1);
    // The count drops from 1 to 0, so the last action runs a second time.
    worker.Detach(last);
    EXPECT_EQ(lastActions, 2);
    worker.Attach(); // had the count gone below zero, this detach would not be the last
    worker.Detach(last);
    EXPECT_EQ(lastActions, 3);
    // An empty action on the last detach must be tolerated.
    worker.Detach(Worker::Action());
}

TEST(WorkerThread, DestructorRunsJobsUntilTheLastClientDetaches)
{
    // The worker stays usable during its destructor until the last client detaches.
    Worker* const worker = new Worker;
    // One attached client keeps the destructor from finishing.
    worker->Attach();
    std::atomic<bool> destroyed(false);
    // The delete runs on another thread because it blocks until the Detach further down.
    boost::thread destroyer([&] {
        delete worker;
        destroyed = true;
    });

    int ran = 0;
    for (int i = 0; i < 3; ++i)
        worker->Post(Work([&ran] { ++ran; }));
    Latch drained;
    worker->Post(Work([&] { drained.CountDown(); }));
    drained.Wait();
    EXPECT_EQ(ran, 3);
    // The destructor is still waiting for its client, even though it has run all the jobs posted
    // so far.
    EXPECT_FALSE(destroyed);

    // This last detach lets the destructor on the destroyer thread return.
    worker->Detach(Worker::Action());
    destroyer.join();
    EXPECT_TRUE(destroyed);
}

TEST(WorkerThread, DestroyedFromItsOwnJobDropsTheQueueAndEndsAlone)
{
    const std::size_t threads = corvane::test::BaselineThreadCount();
    Worker* worker = new Worker;
    Latch blocker;
    Latch released;
    // Each queued job captures the token in all three of its actions; a use count back at 1 means
    // every one of those jobs has been destroyed.
    const boost::shared_ptr<int> token = boost::make_shared<int>(0);
    int queuedRan = 0;
    bool finishedJob = false;

    // This job holds the worker busy until every later post is queued behind the deleting job.
    worker->Post(Work([&] { blocker.Wait(); }));
    {
        const boost::shared_ptr<Sentinel> sentinel = boost::make_shared<Sentinel>(released);
        // The sentinel's only copy after this block is inside the job's closure, so its lifetime
        // follows the job object.
        worker->Post(Work([worker, sentinel, &finishedJob] {
            delete worker;
            finishedJob = true; // the job goes on after its worker is gone
        }));
    }
    // Enough to fill several of the queue's chunks.
    for (int i = 0; i < 50; ++i)
        worker->Post(Job(
            0, [token, &queuedRan] { ++queuedRan; },
            [token, &queuedRan](const std::exception&) { ++queuedRan; },
            [token, &queuedRan] { ++queuedRan; }));
    // The worker now runs the deleting job, with the 50 jobs still queued behind it.
    blocker.CountDown();

    // Run has let go of the destroying job only after it decided to touch the worker no more.
    released.Wait();
    EXPECT_TRUE(finishedJob);
    // None of the 50 queued jobs ran its work, its error action or its disposed action.
    EXPECT_EQ(queuedRan, 0);
    EXPECT_EQ(token.use_count(), 1) << "the queued jobs were not destroyed";
    EXPECT_EQ(threads, corvane::test::SettledThreadCount(threads)) << "the detached thread did not end";
}

} // namespace
