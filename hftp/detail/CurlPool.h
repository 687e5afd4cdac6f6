#pragma once

#include "hftp/detail/IPooled.h"

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <curl/curl.h>
#include <map>
#include <memory>
#include <vector>

namespace hftp {
namespace detail {

// Drives every pooled transfer through one libcurl multi handle, with one DNS cache shared
// among them. Lives on the shared worker: every operation runs there. While libcurl runs a
// step, where the transfers' observers are called, it must not be given or lose a handle:
// additions, removals and the destruction of what holds a handle wait for the step's end.
class CurlPool : private boost::noncopyable
{
public:
    // The longest wait on the sockets, in milliseconds; libcurl shortens it to its own next
    // timeout.
    static const int DefaultLongestWait = 1000;

    // scheduleStep queues Step on the pool's worker; without it the pool is stepped by hand
    // through Perform. Step waits on the sockets for at most longestWait milliseconds. Throws
    // std::runtime_error when libcurl cannot create the multi or the share handle.
    explicit CurlPool(boost::function<void()> scheduleStep = boost::function<void()>(),
                      int longestWait = DefaultLongestWait);
    // Drops the registered transfers without telling anyone. Their handles leave multi and the
    // share first, so that they may be cleaned up after the pool.
    ~CurlPool();

    // A handle already registered keeps its first entry. A handle libcurl refuses is
    // reported at once as failed.
    void AddHandle(IPooled* pooled, void* handle);
    // Does nothing for a handle that is not registered (any more), or registered by another.
    void RemoveHandle(IPooled* pooled, void* handle);
    // Keeps object until the current step is over, when called inside one.
    void Retire(std::shared_ptr<void> object);
    // One step of every transfer without waiting; each one found done leaves the pool and
    // is reported to its owner.
    void Perform();
    // Waits until a transfer's socket is ready, libcurl's next timeout or a job is posted,
    // performs, and queues the next step while transfers are registered.
    void Step();

private:
    class ShareLock;
    struct MultiCleanup
    {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    struct ShareCleanup
    {
        void operator()(CURLSH* share) const { curl_share_cleanup(share); }
    };
    struct Entry
    {
        IPooled* pooled;
        bool added;
    };

    static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* lock);
    static void Unlock(CURL* handle, curl_lock_data data, void* lock);

    void Join(void* handle);
    void Leave(void* handle);
    void Refuse(void* handle);
    void Settle();
    void ReadMessages();
    void FailAll();
    void StartDriving();
    void ScheduleStep();

    // Destroyed in reverse: the multi handle, then the share, then its lock, which libcurl
    // takes for a handle that uses the share.
    std::unique_ptr<ShareLock> shareLock;
    std::unique_ptr<CURLSH, ShareCleanup> share;
    std::unique_ptr<CURLM, MultiCleanup> multi;
    std::map<void*, Entry> handles;
    boost::function<void()> scheduleStep;
    int longestWait;
    bool performing = false;
    bool driving = false;
    unsigned long ticket = 0;
    // What waits for the end of the current step: handles to take out of multi, then
    // objects to destroy.
    std::vector<void*> leaving;
    std::vector<std::shared_ptr<void>> retired;
};

} // namespace detail
} // namespace hftp
