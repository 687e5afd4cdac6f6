#pragma once

#include "aotl/DefaultWorkerThreadPolicy.h"
#include "aotl/SharedThread.h"
#include "aotl/detail/ActiveObject.h"
#include "hftp/detail/CurlPool.h"
#include "hftp/detail/IPooled.h"
#include "tools/ThreadAdapter.h"

#include <atomic>
#include <boost/noncopyable.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <exception>
#include <memory>

namespace hftp {
namespace detail {

class Service;

// The process-wide owner of the curl pool: registers the easy handles of pooled services
// with it and has it step every 10 ms from an idle-priority ticking thread.
class ServicesManager : private boost::noncopyable
{
public:
    // The worker shared by the pool and every pooled service.
    typedef AOTL::SharedThread<Service, std::exception, AOTL::DefaultWorkerThreadPolicy> SharedThreadPolicy;
    typedef AOTL::detail::ActiveObject<CurlPool, SharedThreadPolicy> PoolObject;

    // The manager, created on first use together with the pool and the ticking thread.
    // Throws when the pool or the thread cannot be created; nothing is published then.
    static ServicesManager& Instance();
    // Empties the slot and destroys the manager in it, if any: its ticker ends and its pool
    // is disposed of on the shared worker. Only once no pooled service exists any more.
    static void Destroy();

    // Both return once the pool has done it; the pool's errors come back as exceptions.
    // Nothing happens once the pool is gone.
    void AddPooled(IPooled* pooled, void* handle);
    void RemovePooled(IPooled* pooled, void* handle);

private:
    ServicesManager();
    ~ServicesManager();

    void Tick();
    void StopTicking();
    template <class F>
    void CallPool(const F& call);

    std::unique_ptr<Tools::ThreadAdapter::Thread> ticker;
    boost::mutex mutex;
    boost::condition_variable wakeup;
    std::atomic<bool> running;
    // Written under mutex; also read without it on the shared worker (see CallPool).
    std::atomic<PoolObject*> pool;
    SharedThreadPolicy::WorkerType* worker;

    static std::atomic<ServicesManager*> slot;
};

} // namespace detail
} // namespace hftp
