// Throughput of Post and latency of a synchronous Call on an active object, each against a
// plain queue of boost::function jobs under one mutex and condition variable.
#include "aotl/aotl.h"
#include "bench/support/Figure.h"

#include <boost/bind/bind.hpp>
#include <boost/function.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace {

using boost::placeholders::_1;
// Every lock in this file is a scoped boost lock, released when it leaves its block, so each
// notify below happens while the mutex is still held.
typedef boost::unique_lock<boost::mutex> Lock;
typedef std::chrono::steady_clock Clock;

// PostRate divides this among the posters with integer division, so each of 1 poster posts 400000
// jobs and each of 4 posters posts 100000.
const int postedJobs = 400000;
const double roundTripSeconds = 0.5; // each measurement makes as many calls as fit
const int repetitions = 5;
volatile long sink; // keeps the results of the calls alive

// A one-shot gate. The flag stays set once opened, so an Open that comes before Wait makes Wait
// return at once instead of blocking forever.
class Latch
{
public:
    void Open()
    {
        Lock lock(mutex);
        open = true;
        condition.notify_all();
    }

    void Wait()
    {
        Lock lock(mutex);
        // The loop re-checks the flag after each wakeup, so a spurious wakeup cannot let Wait
        // return early.
        while (!open)
            condition.wait(lock);
    }

private:
    boost::mutex mutex;
    boost::condition_variable condition;
    bool open = false;
};

// Every use of a Counter below runs inside a job on the worker or queue thread, so count has no
// lock. OpenLatch lets a queued job signal the measuring thread.
class Counter
{
public:
    void Increment() { ++count; }

    long Count() { return count; }

    void OpenLatch(Latch& latch) { latch.Open(); }

private:
    long count = 0;
};

// The baseline: one thread taking boost::function jobs from a deque.
class PlainQueue
{
public:
    PlainQueue() : thread(boost::bind(&PlainQueue::Run, this)) {}

    // Setting stopping under the mutex means Run cannot check the flag and then miss the notify
    // before it waits. Run returns only when the deque is empty, so jobs already queued still run
    // before join returns.
    ~PlainQueue()
    {
        {
            Lock lock(mutex);
            stopping = true;
            condition.notify_one();
        }
        thread.join();
    }

    void Post(const boost::function<void()>& job)
    {
        Lock lock(mutex);
        jobs.push_back(job);
        condition.notify_one();
    }

private:
    // Each job is taken out under the lock but run after the lock is released, so posters never
    // wait on a running job.
    void Run()
    {
        for (;;) {
            boost::function<void()> job;
            {
                Lock lock(mutex);
                while (jobs.empty() && !stopping)
                    condition.wait(lock);
                // The wait above ends with an empty deque only when stopping is set, so this
                // return is the only way out of the loop.
                if (jobs.empty())
                    return;
                job = jobs.front();
                jobs.pop_front();
            }
            job();
        }
    }

    boost::mutex mutex;
    boost::condition_variable condition;
    std::deque<boost::function<void()>> jobs;
    bool stopping = false;
    boost::thread thread; // last: starts once the members above exist
};

// The baseline's synchronous call: a job that fills a result cell the caller waits on.
class PlainResult
{
public:
    void Set(long result)
    {
        Lock lock(mutex);
        value = result;
        done = true;
        condition.notify_all();
    }

    long Get()
    {
        Lock lock(mutex);
        // Set may run before Get; the done flag makes Get return without waiting in that case.
        while (!done)
            condition.wait(lock);
        return value;
    }

private:
    boost::mutex mutex;
    boost::condition_variable condition;
    long value = 0;
    bool done = false;
};

// Never defined; it is only a template argument to OwnThread and WorkerThread.
struct BenchTag;
typedef AOTL::detail::ActiveObject<Counter,
                                   AOTL::OwnThread<BenchTag, std::exception, AOTL::DefaultWorkerThreadPolicy>>
    ActiveCounter;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Posts postedJobs increments from the given number of threads; returns jobs per second until
// the last one ran.
template <class Post, class PostLast>
double PostRate(int posters, const Post& post, const PostLast& postLast)
{
    // The final job is posted only after every poster thread has joined, so it is queued after all
    // the increments. The clock stops when that job opens the latch.
    Latch done;
    const Clock::time_point start = Clock::now();
    std::vector<boost::thread> threads;
    for (int p = 0; p < posters; ++p) {
        // posters is captured by value and post by reference. post stays valid because every
        // thread is joined before PostRate returns.
        threads.emplace_back([&post, posters] {
            for (int i = 0; i < postedJobs / posters; ++i)
                post();
        });
    }
    for (boost::thread& t : threads)
        t.join();
    postLast(done);
    done.Wait();
    // Rate is the total number of jobs over the elapsed seconds. For example, 400000 jobs in 0.2 s
    // gives 2000000 jobs per second.
    return postedJobs / Seconds(start);
}

double AotlPostRate(int posters)
{
    // The active object holds its own Counter. The bound member functions leave the object open as
    // _1, so the caller never names a Counter pointer.
    ActiveCounter counter;
    return PostRate(
        posters, [&counter] { counter.Post(boost::bind(&Counter::Increment, _1)); },
        [&counter](Latch& done) { counter.Post(boost::bind(&Counter::OpenLatch, _1, boost::ref(done))); });
}

// The worker alone: jobs bound straight to the counter, without the active object's weak
// binding.
double WorkerPostRate(int posters)
{
    // counter is declared before worker, so as a local it is destroyed after worker.
    typedef ActiveCounter::Job Job;
    Counter counter;
    AOTL::detail::WorkerThread<BenchTag, Job, AOTL::DefaultWorkerThreadPolicy> worker;
    return PostRate(
        posters,
        [&] {
            worker.Post(
                Job(&counter, boost::bind(&Counter::Increment, &counter), Job::ErrorAction(), Job::Action()));
        },
        [&](Latch& done) {
            worker.Post(Job(&counter, boost::bind(&Counter::OpenLatch, &counter, boost::ref(done)),
                            Job::ErrorAction(), Job::Action()));
        });
}

double PlainPostRate(int posters)
{
    Counter counter;
    PlainQueue queue;
    return PostRate(
        posters, [&] { queue.Post(boost::bind(&Counter::Increment, &counter)); },
        [&](Latch& done) { queue.Post(boost::bind(&Counter::OpenLatch, &counter, boost::ref(done))); });
}

// Microseconds per call, making calls for about roundTripSeconds.
template <class MakeCall>
double RoundTrip(const MakeCall& makeCall)
{
    // The clock is read only once per 100 calls, which keeps timing overhead out of the result,
    // and at least 100 calls always run. For example, 0.5 s over 50000 calls gives 10 microseconds
    // per call.
    const Clock::time_point start = Clock::now();
    long calls = 0;
    do {
        for (int i = 0; i < 100; ++i)
            makeCall();
        calls += 100;
    } while (Seconds(start) < roundTripSeconds);
    return Seconds(start) * 1e6 / calls;
}

double AotlRoundTrip()
{
    ActiveCounter counter;
    return RoundTrip([&counter] { sink = counter.Call(boost::bind(&Counter::Count, _1)); });
}

double PlainRoundTrip()
{
    Counter counter;
    PlainQueue queue;
    return RoundTrip([&] {
        // A new result cell is made for every call. Get blocks until the job has called Set, so
        // the cell the job captured by reference is still alive when the job uses it.
        PlainResult result;
        queue.Post([&] { result.Set(counter.Count()); });
        sink = result.Get();
    });
}

// Median of repeated runs, the two sides taking turns so that drift hits both alike.
template <class A, class B>
std::pair<double, double> Medians(const A& aotl, const B& plain)
{
    // With 5 repetitions, index 5/2 = 2 is the middle of the five sorted values.
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < repetitions; ++i) {
        a.push_back(aotl());
        b.push_back(plain());
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return std::make_pair(a[repetitions / 2], b[repetitions / 2]);
}

using corvane::bench::Better;
using corvane::bench::Figure;

template <class Rate>
void ReportRate(const char* key, const char* name, const Rate& rate, int posters)
{
    const std::pair<double, double> m =
        Medians([&rate, posters] { return rate(posters); }, [posters] { return PlainPostRate(posters); });
    // For rates, a ratio above 1 means the tested side posted more jobs per second than the plain
    // queue.
    Figure(key, m.first / m.second, Better::Higher,
           "%s, jobs per second against a mutex+condition queue of boost::function jobs: %.0f / %.0f", name,
           m.first, m.second);
}

void ReportRoundTrip()
{
    const std::pair<double, double> m = Medians(&AotlRoundTrip, &PlainRoundTrip);
    // For round trips, a ratio below 1 means ActiveObject::Call took less time per call than the
    // posted job with a result cell.
    Figure("call-round-trip", m.first / m.second, Better::Lower,
           "ActiveObject::Call round trip against a posted job filling a result cell: %.1f us / %.1f us",
           m.first, m.second);
}

// With arguments, only the figures whose keys are named.
bool Wanted(int argc, char** argv, const char* key)
{
    // With no arguments every key is wanted. Otherwise the key must exactly match one of argv[1]
    // through argv[argc-1].
    return argc < 2 || std::find_if(argv + 1, argv + argc,
                                    [key](const char* a) { return std::strcmp(a, key) == 0; }) != argv + argc;
}

} // namespace

int main(int argc, char** argv)
{
    if (Wanted(argc, argv, "post-1-thread"))
        ReportRate("post-1-thread", "ActiveObject::Post from 1 thread", &AotlPostRate, 1);
    if (Wanted(argc, argv, "post-4-threads"))
        ReportRate("post-4-threads", "ActiveObject::Post from 4 threads", &AotlPostRate, 4);
    if (Wanted(argc, argv, "worker-post-1-thread"))
        ReportRate("worker-post-1-thread", "WorkerThread::Post from 1 thread", &WorkerPostRate, 1);
    if (Wanted(argc, argv, "worker-post-4-threads"))
        ReportRate("worker-post-4-threads", "WorkerThread::Post from 4 threads", &WorkerPostRate, 4);
    if (Wanted(argc, argv, "call-round-trip"))
        ReportRoundTrip();
    return 0;
}
