#include "hftp/detail/CurlPool.h"

#include "hftp/detail/PoolWakeup.h"

#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>
#endif

namespace hftp {
namespace detail {

namespace {

// What a transfer that libcurl would not take or could not drive ends with.
const CURLcode Unrunnable = CURLE_FAILED_INIT;

} // namespace

// The lock libcurl takes around the shared DNS cache. Re-entrant on both platforms, as a
// critical section is.
class CurlPool::ShareLock : private boost::noncopyable
{
public:
#ifdef _WIN32
    ShareLock()
    {
        InitializeCriticalSection(&section);
    }
    ~ShareLock()
    {
        DeleteCriticalSection(&section);
    }
    void Enter()
    {
        EnterCriticalSection(&section);
    }
    void Leave()
    {
        LeaveCriticalSection(&section);
    }

private:
    CRITICAL_SECTION section;
#else
    void Enter()
    {
        mutex.lock();
    }
    void Leave()
    {
        mutex.unlock();
    }

private:
    std::recursive_mutex mutex;
#endif
};

CurlPool::CurlPool(boost::function<void()> scheduleStep, int longestWait)
    : multi(curl_multi_init()), scheduleStep(std::move(scheduleStep)), longestWait(longestWait)
{
    if (!multi)
        throw std::runtime_error("The curl pool could not create its multi handle");
    share.reset(curl_share_init());
    if (!share)
        throw std::runtime_error("The curl pool could not create its share handle");
    shareLock.reset(new ShareLock);
    curl_share_setopt(share.get(), CURLSHOPT_LOCKFUNC, &CurlPool::Lock);
    curl_share_setopt(share.get(), CURLSHOPT_UNLOCKFUNC, &CurlPool::Unlock);
    curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share.get(), CURLSHOPT_USERDATA, static_cast<void*>(shareLock.get()));
}

CurlPool::~CurlPool()
{
    for (const std::pair<void* const, Entry>& entry : handles)
        if (entry.second.added)
            Leave(entry.first);
}

void CurlPool::AddHandle(IPooled* pooled, void* handle)
{
    if (!handles.insert(std::make_pair(handle, Entry{pooled, false})).second)
        return;
    if (!performing)
        Join(handle);
}

// Only the registrant's own entry: once its handle is freed, a transfer started later may
// have been given the same address, and a late release must not take that one out.
void CurlPool::RemoveHandle(IPooled* pooled, void* handle)
{
    const std::map<void*, Entry>::iterator found = handles.find(handle);
    if (found == handles.end() || found->second.pooled != pooled)
        return;
    const bool added = found->second.added;
    handles.erase(found);
    if (!added)
        return;
    if (performing)
        leaving.push_back(handle);
    else
        Leave(handle);
}

void CurlPool::Retire(std::shared_ptr<void> object)
{
    if (performing)
        retired.push_back(std::move(object));
}

void CurlPool::Perform()
{
    int running = 0;
    performing = true;
    const CURLMcode result = curl_multi_perform(multi.get(), &running);
    performing = false;
    Settle();
    if (result == CURLM_CALL_MULTI_PERFORM)
        return;
    if (result != CURLM_OK) {
        FailAll();
        return;
    }
    ReadMessages();
}

void CurlPool::Step()
{
    if (handles.empty()) {
        driving = false;
        return;
    }
    try {
        if (PoolWakeup::BeginWait(multi.get(), ticket)) {
            const CURLMcode waited = curl_multi_poll(multi.get(), nullptr, 0, longestWait, nullptr);
            PoolWakeup::EndWait();
            if (waited != CURLM_OK)
                FailAll();
        }
        Perform();
    } catch (...) {
        // What a transfer's completion threw must not stop the steps the others wait for.
        ScheduleStep();
        throw;
    }
    ScheduleStep();
}

void CurlPool::Join(void* handle)
{
    CURL* const easy = static_cast<CURL*>(handle);
    if (!easy) {
        Refuse(handle);
        return;
    }
    curl_easy_setopt(easy, CURLOPT_SHARE, share.get());
    if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
        Refuse(handle);
        return;
    }
    handles[handle].added = true;
    StartDriving();
}

// A handle takes the share's lock only while it is in the pool: the pool may go before it.
void CurlPool::Leave(void* handle)
{
    CURL* const easy = static_cast<CURL*>(handle);
    curl_multi_remove_handle(multi.get(), easy);
    curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(nullptr));
}

void CurlPool::Refuse(void* handle)
{
    if (handle)
        curl_easy_setopt(static_cast<CURL*>(handle), CURLOPT_SHARE, static_cast<CURLSH*>(nullptr));
    const std::map<void*, Entry>::iterator found = handles.find(handle);
    IPooled* const pooled = found->second.pooled;
    handles.erase(found);
    pooled->OnCompleted(Unrunnable);
}

// Runs after every libcurl step, in this order: the handles asked out leave multi, those
// registered meanwhile join it, and only then may what held the leaving ones be destroyed.
// Each list is taken out first: the destructions may call into the pool again.
void CurlPool::Settle()
{
    std::vector<void*> out;
    out.swap(leaving);
    for (void* handle : out)
        Leave(handle);
    std::vector<void*> waiting;
    for (const std::pair<void* const, Entry>& entry : handles)
        if (!entry.second.added)
            waiting.push_back(entry.first);
    for (void* handle : waiting)
        if (handles.count(handle) && !handles[handle].added)
            Join(handle);
    std::vector<std::shared_ptr<void>> gone;
    gone.swap(retired);
}

void CurlPool::ReadMessages()
{
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        void* const handle = message->easy_handle;
        const CURLcode result = message->data.result;
        const std::map<void*, Entry>::const_iterator found = handles.find(handle);
        if (found == handles.end() || !found->second.pooled)
            continue;
        IPooled* const pooled = found->second.pooled;
        RemoveHandle(pooled, handle);
        pooled->OnCompleted(result);
    }
}

// libcurl could not run its step: no registered transfer can go on.
void CurlPool::FailAll()
{
    std::map<void*, Entry> failed;
    failed.swap(handles);
    for (const std::pair<void* const, Entry>& entry : failed) {
        if (entry.second.added)
            Leave(entry.first);
        entry.second.pooled->OnCompleted(Unrunnable);
    }
}

void CurlPool::StartDriving()
{
    if (!driving)
        ScheduleStep();
}

// The next step queues behind every job posted meanwhile, so those run between two steps.
void CurlPool::ScheduleStep()
{
    driving = false;
    if (handles.empty() || !scheduleStep)
        return;
    ticket = PoolWakeup::Ticket();
    try {
        scheduleStep();
        driving = true;
    } catch (const std::exception&) {
        // No room for the job: the next registration starts the steps again.
    }
}

void CurlPool::Lock(CURL*, curl_lock_data, curl_lock_access, void* lock)
{
    static_cast<ShareLock*>(lock)->Enter();
}

void CurlPool::Unlock(CURL*, curl_lock_data, void* lock)
{
    static_cast<ShareLock*>(lock)->Leave();
}

} // namespace detail
} // namespace hftp
