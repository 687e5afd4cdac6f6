#include "hftp/detail/CurlPool.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>
#endif

namespace hftp {
namespace detail {

// The lock libcurl takes around the shared DNS cache. Re-entrant on both platforms, as a
// critical section is.
class CurlPool::ShareLock : private boost::noncopyable
{
public:
#ifdef _WIN32
    ShareLock() { InitializeCriticalSection(&section); }
    ~ShareLock() { DeleteCriticalSection(&section); }
    void Enter() { EnterCriticalSection(&section); }
    void Leave() { LeaveCriticalSection(&section); }

private:
    CRITICAL_SECTION section;
#else
    void Enter() { mutex.lock(); }
    void Leave() { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
#endif
};

CurlPool::CurlPool()
    : multi(curl_multi_init())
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

CurlPool::~CurlPool() = default;

void CurlPool::AddHandle(IPooled* pooled, void* handle)
{
    if (!handles.insert(std::make_pair(handle, pooled)).second)
        return;
    curl_easy_setopt(static_cast<CURL*>(handle), CURLOPT_SHARE, share.get());
    curl_multi_add_handle(multi.get(), static_cast<CURL*>(handle));
}

void CurlPool::RemoveHandle(IPooled*, void* handle)
{
    if (handles.erase(handle) == 0)
        return;
    curl_multi_remove_handle(multi.get(), static_cast<CURL*>(handle));
}

void CurlPool::Perform()
{
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) == CURLM_CALL_MULTI_PERFORM)
        return;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
    {
        void* const handle = message->easy_handle;
        const CURLcode result = message->data.result;
        const std::map<void*, IPooled*>::const_iterator found = handles.find(handle);
        if (found == handles.end() || !found->second)
            continue;
        IPooled* const pooled = found->second;
        RemoveHandle(pooled, handle);
        pooled->OnCompleted(result);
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
