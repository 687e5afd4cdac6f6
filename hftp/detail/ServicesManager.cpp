/*
 * Implements the process-wide manager as a singleton published without a lock. Its constructor
 * creates the pool object on the shared worker and an idle keeper thread that sleeps on a
 * condition variable until StopKeeping, then disposes of the pool. Client calls reach the pool
 * through CallPool, and the pool asks for each next step through ScheduleStep.
 */
#include "hftp/detail/ServicesManager.h"

#include <boost/bind/bind.hpp>
#include <boost/thread/locks.hpp>
#include <utility>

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
    // Two first callers may each build a manager. Only the one whose compare-exchange finds the
    // slot empty is published; the other deletes its own, which stops its thread and disposes of
    // its pool, and returns the winner.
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

bool ServicesManager::OnSharedWorker()
{
    const ServicesManager* const current = slot.load();
    return current && current->worker->IsWorkerThread();
}

ServicesManager::ServicesManager() : running(true), pool(nullptr), worker(nullptr)
{
    // The pool stays owned by the unique_ptr until the keeper thread exists, so a throwing thread
    // constructor leaves no pool behind.
    std::unique_ptr<PoolObject> created(
        new PoolObject(boost::function<void()>(boost::bind(&ServicesManager::ScheduleStep, this))));
    worker = SharedThreadPolicy::Worker();
    pool.store(created.get());
    keeper.reset(new Tools::ThreadAdapter::Thread(boost::bind(&ServicesManager::Keep, this),
                                                  boost::bind(&ServicesManager::StopKeeping, this),
                                                  "hftp::ServicesManager"));
    created.release();
}

ServicesManager::~ServicesManager()
{
    keeper->Stop();
    keeper->Join();
    // After Join the field is normally empty already, Keep having disposed of the pool, so this
    // deletes null.
    delete pool.exchange(nullptr);
}

void ServicesManager::RemovePooled(IPooled* pooled, void* handle)
{
    CallPool(boost::bind(&CurlPool::RemoveHandle, boost::placeholders::_1, pooled, handle));
}

void ServicesManager::Retire(std::shared_ptr<void> object)
{
    CallPool(boost::bind(&CurlPool::Retire, boost::placeholders::_1, std::move(object)));
}

// The pool drives itself; this thread only waits, without waking, to dispose of the pool on
// the way out, after every job queued on the shared worker so far.
void ServicesManager::Keep()
{
    LowerToIdlePriority();
    Lock lock(mutex);
    while (running)
        stop.wait(lock);
    // Disposing while holding the mutex keeps it from overlapping a CallPool made off the worker,
    // which holds the same lock for its whole call.
    delete pool.exchange(nullptr);
}

void ServicesManager::StopKeeping()
{
    Lock lock(mutex);
    running = false;
    stop.notify_all();
}

// On the shared worker, from the pool. A pool being disposed of queues nothing more.
void ServicesManager::ScheduleStep()
{
    if (PoolObject* current = pool.load())
        current->Post(boost::bind(&CurlPool::Step, boost::placeholders::_1));
}

} // namespace detail
} // namespace hftp
