#pragma once

#include "aotl/SharedThread.h"
#include "hftp/detail/PoolWakeup.h"

#include <boost/noncopyable.hpp>
#include <utility>

namespace hftp {
namespace detail {

// Thread policy of the shared worker that the curl pool waits on: the shared worker of
// AOTL::SharedThread, where every job posted also wakes the pool from its wait on sockets.
template <class Tag, class E, class WorkerPolicy>
class WakingSharedThread : private boost::noncopyable
{
public:
    typedef AOTL::SharedThread<Tag, E, WorkerPolicy> Shared;
    typedef typename Shared::Error Error;
    typedef typename Shared::Job Job;
    typedef typename Shared::WorkerType WorkerType;

    void Post(Job job)
    {
        shared.Post(std::move(job));
        PoolWakeup::Posted();
    }

    bool IsWorkerThread() const { return shared.IsWorkerThread(); }

    // Queues work on the shared worker with no object behind it.
    static void PostWork(typename Job::Action work)
    {
        Worker()->Post(Job(nullptr, std::move(work), typename Job::ErrorAction(), typename Job::Action()));
        PoolWakeup::Posted();
    }

    static WorkerType* Worker() { return Shared::Worker(); }

    static void DestroyWorker() { Shared::DestroyWorker(); }

private:
    Shared shared;
};

} // namespace detail
} // namespace hftp
