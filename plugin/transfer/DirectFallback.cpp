/*
 * Watches a proxied transfer's failures and, when the proxy could not be resolved or connected to,
 * starts the same download again with no proxy, reporting straight to the wrapped observer.
 * GoDirect starts it at most once under the mutex, and Close cancels it. Every other call passes
 * through unchanged.
 */
#include "plugin/transfer/DirectFallback.h"

#include <boost/thread/locks.hpp>

#include "hftp/EventCode.h"
#include "hftp/ProxyInfo.h"
#include "plugin/transfer/DownloadServiceFactory.h"

namespace corvane {

namespace {

bool IsProxyUnreachable(hftp::IDownloadStatus& status)
{
    const boost::optional<CURLcode>& code = status.GetCurlCode();
    // Only these two curl codes count; any other failure through the proxy reaches the observer
    // unchanged.
    return code && (*code == CURLE_COULDNT_RESOLVE_PROXY || *code == CURLE_COULDNT_CONNECT);
}

} // namespace

DirectFallback::DirectFallback(const boost::shared_ptr<hftp::IObserver>& observer, const std::wstring& url,
                               const DownloadOptions& options)
    : observer(observer), url(url), options(options), closed(false), wentDirect(false)
{
}

DirectFallback::~DirectFallback()
{
}

bool DirectFallback::OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status)
{
    // Once the direct transfer has started, the proxy's failure is swallowed, so the observer sees
    // only the direct transfer's events.
    if (status->GetEventCode() != hftp::DataReceived && IsProxyUnreachable(*status) && GoDirect())
        return false;
    return observer->OnEvent(data, status);
}

bool DirectFallback::OnHeader(hftp::IDownloadStatus* status)
{
    return observer->OnHeader(status);
}

std::uint32_t DirectFallback::GetMaxReceiveSpeed()
{
    return observer->GetMaxReceiveSpeed();
}

long DirectFallback::GetConnectTimeout()
{
    return observer->GetConnectTimeout();
}

std::uint32_t DirectFallback::GetLargestBlock()
{
    return observer->GetLargestBlock();
}

void DirectFallback::Close()
{
    boost::shared_ptr<hftp::IService> running;
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        closed = true;
        running.swap(direct);
    }
    // Released outside the lock: the release waits for the transfer's worker.
    running.reset();
}

bool DirectFallback::WentDirect() const
{
    boost::lock_guard<boost::mutex> lock(mutex);
    return wentDirect;
}

// Called on the transfer's worker thread, once at most: the proxy's transfer has ended.
bool DirectFallback::GoDirect()
{
    // The lock is held across StartDownload. A racing Close either comes first and prevents the
    // start, or waits and then cancels the new transfer.
    boost::lock_guard<boost::mutex> lock(mutex);
    if (closed || wentDirect)
        return wentDirect;
    // A start that throws leaves wentDirect false, so OnEvent forwards the proxy's failure
    // instead.
    try {
        direct = StartDownload(url, observer, hftp::ProxyInfo(), options);
        wentDirect = true;
    } catch (...) {
    }
    return wentDirect;
}

} // namespace corvane
