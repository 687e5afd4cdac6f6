#pragma once

#include "aotl/detail/JobQueue.h"
#include "aotl/detail/Platform.h"
#include "tools/ThreadAdapter.h"

#include <atomic>
#include <boost/bind/bind.hpp>
#include <boost/cstdint.hpp>
#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <utility>

namespace AOTL {
namespace detail {

// A thread that runs posted jobs one at a time, first in, first out. Tag only tells shared
// workers apart; Job is run through Execute(); WorkerPolicy says how long a wait may last.
template <class Tag, class Job, class WorkerPolicy>
class WorkerThread : private boost::noncopyable
{
public:
    typedef boost::function<void()> Action;

    // Returns once the thread runs and knows its identifier.
    WorkerThread() : clientCount(0), stopping(true), started(false), sleeping(false), threadId(0)
    {
        // Allocated before the thread starts, so nothing can throw once it runs. The thread
        // waits at the gate (stopping) until thread is stored.
        thread = boost::make_shared<Tools::ThreadAdapter::Thread>(
            boost::bind(&WorkerThread::Run, this), boost::bind(&WorkerThread::RequestStop, this),
            "AOTL::WorkerThread");
        Lock lock(mutex);
        stopping = false;
        condition.notify_one();
        while (!started)
            Wait(lock);
    }

    // Stops and joins the thread (unless called from it), then drops the queued jobs unrun.
    // While clients are attached the thread keeps running jobs and this waits for the last
    // Detach.
    ~WorkerThread()
    {
        thread->Stop();
        thread.reset();
    }

    // A copy is made before the lock, which is held only for the move.
    void Post(const Job& job) { Post(Job(job)); }

    // Wakes the worker only when it sleeps, and after the lock is released: posters that find it
    // awake (or already woken) pay for no notification, and none holds the lock through one.
    void Post(Job&& job)
    {
        bool wake = false;
        {
            Lock lock(mutex);
            jobs.Push(std::move(job));
            wake = sleeping;
            sleeping = false;
        }
        if (wake)
            condition.notify_one();
    }

    void Attach()
    {
        Lock lock(mutex);
        ++clientCount;
    }

    // lastAction runs on the calling thread, outside the lock, when no client is left.
    void Detach(const Action& lastAction)
    {
        bool last = false;
        {
            Lock lock(mutex);
            if (clientCount > 0)
                --clientCount;
            last = clientCount == 0;
            // A worker draining for its destructor may leave now.
            if (last)
                condition.notify_one();
        }
        if (last && lastAction)
            lastAction();
    }

    bool IsWorkerThread() const { return threadId != 0 && threadId == Platform::CurrentThreadId(); }

private:
    typedef boost::unique_lock<boost::mutex> Lock;
    typedef boost::shared_ptr<Tools::ThreadAdapter::Thread> ThreadPtr;

    void Wait(Lock& lock) { condition.timed_wait(lock, WorkerPolicy::WaitDeadline()); }

    // Also read between the jobs of a batch, without the lock: both are written under it.
    bool Finished() const
    {
        return stopping.load(std::memory_order_acquire) && clientCount.load(std::memory_order_acquire) == 0;
    }

    // Takes every queued job at once, so that posters and the worker meet at the lock once per
    // batch rather than once per job. Jobs taken but not run yet stay in the worker (taken),
    // which drops them unrun when it stops, as it does with the queue. The two queues swap
    // roles and the chunks emptied here go back to the posters with the next swap.
    void Run()
    {
        const ThreadPtr self = OpenGate();
        while (TakeJobs()) {
            while (!taken.Empty()) {
                if (Finished())
                    return;
                // Out of the queue first: the job may destroy this worker, and taken with it.
                Job job = taken.Pop();
                job.Execute();
                // Only our reference left: the job destroyed this worker. Touch nothing of it;
                // dropping self detaches the thread, which then ends by itself.
                if (self.use_count() == 1)
                    return;
            }
        }
    }

    // False when the worker is to stop.
    bool TakeJobs()
    {
        Lock lock(mutex);
        while (jobs.Empty() && !Finished()) {
            sleeping = true;
            Wait(lock);
        }
        sleeping = false;
        if (Finished())
            return false;
        jobs.Swap(taken);
        return true;
    }

    ThreadPtr OpenGate()
    {
        Lock lock(mutex);
        while (stopping)
            Wait(lock);
        threadId = Platform::CurrentThreadId();
        started = true;
        condition.notify_one();
        return thread;
    }

    void RequestStop()
    {
        {
            Lock lock(mutex);
            if (stopping)
                return;
            stopping = true;
            condition.notify_one();
        }
        // Stopped from one of its own jobs: the thread cannot join itself and leaves when
        // that job returns.
        if (IsWorkerThread())
            return;
        thread->Join();
    }

    std::atomic<boost::uint32_t> clientCount;
    JobQueue<Job> jobs;
    // The batch being run; only the worker thread touches it while it runs.
    JobQueue<Job> taken;
    boost::mutex mutex;
    boost::condition_variable condition;
    std::atomic<bool> stopping;
    bool started;
    // The worker waits for jobs; the next Post wakes it.
    bool sleeping;
    ThreadPtr thread;
    Platform::ThreadId threadId;
};

} // namespace detail
} // namespace AOTL
