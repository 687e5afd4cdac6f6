#include "hftp/detail/ServicesManager.h"

#include <boost/bind/bind.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/locks.hpp>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

namespace hftp {
namespace detail {

namespace {

typedef boost::unique_lock<boost::mutex> Lock;

const boost::posix_time::milliseconds TickInterval(10);

void LowerToIdlePriority()
{
#ifdef _WIN32
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
#else
    sched_param parameter = {};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameter);
#endif
}

} // namespace

std::atomic<ServicesManager*> ServicesManager::slot(nullptr);

ServicesManager& ServicesManager::Instance()
{
    if (ServicesManager* current = slot.load())
        return *current;
    ServicesManager* const created = new ServicesManager;
    ServicesManager* published = nullptr;
    if (slot.compare_exchange_strong(published, created))
        return *created;
    delete created;
    return *published;
}

void ServicesManager::Destroy()
{
    delete slot.exchange(nullptr);
}

ServicesManager::ServicesManager()
    : running(true)
    , pool(nullptr)
    , worker(nullptr)
{
    std::unique_ptr<PoolObject> created(new PoolObject);
    worker = SharedThreadPolicy::Worker();
    pool.store(created.get());
    ticker.reset(new Tools::ThreadAdapter::Thread(boost::bind(&ServicesManager::Tick, this),
        boost::bind(&ServicesManager::StopTicking, this), "hftp::ServicesManager"));
    created.release();
}

ServicesManager::~ServicesManager()
{
    ticker->Stop();
    ticker->Join();
    delete pool.exchange(nullptr);
}

void ServicesManager::AddPooled(IPooled* pooled, void* handle)
{
    CallPool(boost::bind(&CurlPool::AddHandle, boost::placeholders::_1, pooled, handle));
}

void ServicesManager::RemovePooled(IPooled* pooled, void* handle)
{
    CallPool(boost::bind(&CurlPool::RemoveHandle, boost::placeholders::_1, pooled, handle));
}

// Off the shared worker the lock keeps the ticker from disposing of the pool during the call,
// which waits for the worker. On the worker the lock is not taken, because its holder may be
// waiting for this very worker; the pool cannot go meanwhile either, since its disposal is a
// job on this worker that the ticker queues only after emptying the field.
template <class F>
void ServicesManager::CallPool(const F& call)
{
    if (worker->IsWorkerThread())
    {
        if (PoolObject* current = pool.load())
            current->Call(call);
        return;
    }
    Lock lock(mutex);
    if (PoolObject* current = pool.load())
        current->Call(call);
}

// Posts a pool step every 10 ms without waiting for it; on the way out disposes of the pool,
// after every step queued so far.
void ServicesManager::Tick()
{
    LowerToIdlePriority();
    Lock lock(mutex);
    while (running)
    {
        try
        {
            pool.load()->Post(boost::bind(&CurlPool::Perform, boost::placeholders::_1));
        }
        catch (const std::exception&)
        {
            // No room for the job this time; the next tick tries again.
        }
        wakeup.timed_wait(lock, TickInterval);
    }
    delete pool.exchange(nullptr);
}

void ServicesManager::StopTicking()
{
    Lock lock(mutex);
    running = false;
    wakeup.notify_all();
}

} // namespace detail
} // namespace hftp
