#pragma once

#include "aotl/detail/ActiveJob.h"
#include "aotl/detail/WorkerThread.h"

#include <boost/noncopyable.hpp>
#include <boost/scoped_ptr.hpp>
#include <utility>

namespace AOTL {

// Thread policy: every active object gets a worker of its own.
template <class Tag, class E, class WorkerPolicy>
class OwnThread : private boost::noncopyable
{
public:
    typedef E Error;
    typedef detail::ActiveJob<E> Job;
    typedef detail::WorkerThread<Tag, Job, WorkerPolicy> WorkerType;

    OwnThread() : worker(new WorkerType) { worker->Attach(); }

    // The worker is stopped and joined afterwards, when worker is destroyed; from one of its
    // own jobs it is left to end by itself.
    ~OwnThread() { worker->Detach(typename WorkerType::Action()); }

    void Post(Job&& job) { worker->Post(std::move(job)); }

    bool IsWorkerThread() const { return worker->IsWorkerThread(); }

private:
    boost::scoped_ptr<WorkerType> worker;
};

} // namespace AOTL
