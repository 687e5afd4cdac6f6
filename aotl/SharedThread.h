#pragma once

#include "aotl/detail/ActiveJob.h"
#include "aotl/detail/Platform.h"
#include "aotl/detail/WorkerThread.h"

#include <boost/noncopyable.hpp>
#include <memory>
#include <utility>

namespace AOTL {

// Thread policy: all active objects with the same parameters share one process-wide worker,
// created on first use and destroyed only by DestroyWorker().
template <class Tag, class E, class WorkerPolicy>
class SharedThread : private boost::noncopyable
{
public:
    typedef E Error;
    typedef detail::ActiveJob<E> Job;
    typedef detail::WorkerThread<Tag, Job, WorkerPolicy> WorkerType;

    // The policy keeps the worker it attached to, so its jobs and its Detach reach that worker
    // even after DestroyWorker() has emptied the slot.
    SharedThread() : worker(Worker()) { worker->Attach(); }

    ~SharedThread() { worker->Detach(&DoNothing); }

    void Post(Job&& job) { worker->Post(std::move(job)); }

    bool IsWorkerThread() const { return worker->IsWorkerThread(); }

    // The shared worker, created on first use. Racing callers each build one; the first to
    // publish it wins and the others destroy theirs.
    static WorkerType* Worker()
    {
        if (void* current = detail::Platform::LoadPointer(&slot))
            return static_cast<WorkerType*>(current);
        std::unique_ptr<WorkerType> created(new WorkerType);
        void* const published = detail::Platform::CompareExchangePointer(&slot, created.get(), 0);
        if (published)
            return static_cast<WorkerType*>(published);
        return created.release();
    }

    // Empties the slot, then stops and joins its worker (which first runs the jobs of clients
    // still attached, until they detach). The next Worker() creates a fresh one.
    static void DestroyWorker()
    {
        delete static_cast<WorkerType*>(detail::Platform::ExchangePointer(&slot, 0));
    }

private:
    static void DoNothing() {}

    WorkerType* const worker;
    static inline void* slot = 0;
};

} // namespace AOTL
