#pragma once

#include "aotl/detail/ActiveObject.h"
#include "hftp/detail/CurlPool.h"
#include "hftp/detail/IPooled.h"
#include "hftp/detail/IdleWorkerPolicy.h"
#include "hftp/detail/WakingSharedThread.h"
#include "tools/ThreadAdapter.h"

#include <atomic>
#include <boost/noncopyable.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <exception>
#include <memory>

namespace hftp {
namespace detail {

class Service;

// The process-wide owner of the curl pool: registers the easy handles of pooled services
// with it. The pool steps on the shared worker as long as it holds transfers, waiting on
// their sockets in between; the manager's idle-priority thread only disposes of the pool at
// the end, so that an idle library wakes no thread at all.
class ServicesManager : private boost::noncopyable
{
public:
    // The worker shared by the pool and every pooled service.
    typedef WakingSharedThread<Service, std::exception, IdleWorkerPolicy> SharedThreadPolicy;
    typedef AOTL::detail::ActiveObject<CurlPool, SharedThreadPolicy> PoolObject;

    // The manager, created on first use together with the pool and its thread. Throws when
    // the pool or the thread cannot be created; nothing is published then.
    static ServicesManager& Instance();
    // Empties the slot and destroys the manager in it, if any: its thread ends and its pool
    // is disposed of on the shared worker. Only once no pooled service exists any more.
    static void Destroy();
    // Whether the caller runs on the worker of the manager that exists now.
    static bool OnSharedWorker();

    // Returns once the pool has done it; the pool's errors come back as exceptions. Nothing
    // happens once the pool is gone.
    void RemovePooled(IPooled* pooled, void* handle);
    // On the shared worker: object is destroyed after the pool's current step, at once
    // outside one.
    void Retire(std::shared_ptr<void> object);
    // Runs call(CurlPool&) on the shared worker and returns once it has; its errors come
    // back as exceptions. Nothing happens once the pool is gone.
    template <class F>
    void CallPool(const F& call);

private:
    ServicesManager();
    ~ServicesManager();

    void Keep();
    void StopKeeping();
    void ScheduleStep();

    std::unique_ptr<Tools::ThreadAdapter::Thread> keeper;
    boost::mutex mutex;
    boost::condition_variable stop;
    std::atomic<bool> running;
    // Written under mutex; also read without it on the shared worker (see CallPool).
    std::atomic<PoolObject*> pool;
    SharedThreadPolicy::WorkerType* worker;

    static std::atomic<ServicesManager*> slot;
};

// Off the shared worker the lock keeps the pool from being disposed of during the call,
// which waits for the worker. On the worker the lock is not taken, because its holder may be
// waiting for this very worker; the pool cannot go meanwhile either, since its disposal is a
// job on this worker that is queued only after emptying the field.
template <class F>
void ServicesManager::CallPool(const F& call)
{
    if (worker->IsWorkerThread()) {
        if (PoolObject* current = pool.load())
            current->Call(call);
        return;
    }
    boost::unique_lock<boost::mutex> lock(mutex);
    if (PoolObject* current = pool.load())
        current->Call(call);
}

} // namespace detail
} // namespace hftp
