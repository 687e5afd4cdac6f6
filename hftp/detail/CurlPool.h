#pragma once

#include "hftp/detail/IPooled.h"

#include <boost/noncopyable.hpp>
#include <curl/curl.h>
#include <map>
#include <memory>

namespace hftp {
namespace detail {

// Drives every pooled transfer through one libcurl multi handle, with one DNS cache shared
// among them. Lives on the shared worker: every operation runs there.
class CurlPool : private boost::noncopyable
{
public:
    // Throws std::runtime_error when libcurl cannot create the multi or the share handle.
    CurlPool();
    // Drops the registered transfers without telling anyone.
    ~CurlPool();

    // A handle already registered keeps its first entry.
    void AddHandle(IPooled* pooled, void* handle);
    // Does nothing for a handle that is not registered (any more).
    void RemoveHandle(IPooled* pooled, void* handle);
    // One step of every transfer; each one found done leaves the pool and is reported to
    // its owner.
    void Perform();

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

    static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* lock);
    static void Unlock(CURL* handle, curl_lock_data data, void* lock);

    // Destroyed in reverse: the share first, then its lock, then the multi handle.
    std::unique_ptr<CURLM, MultiCleanup> multi;
    std::map<void*, IPooled*> handles;
    std::unique_ptr<ShareLock> shareLock;
    std::unique_ptr<CURLSH, ShareCleanup> share;
};

} // namespace detail
} // namespace hftp
