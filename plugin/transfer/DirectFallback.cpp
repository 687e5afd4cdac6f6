#include "plugin/DirectFallback.h"

#include "hftp/EventCode.h"
#include "hftp/ProxyInfo.h"
#include "plugin/ServiceFactory.h"

namespace {

bool IsProxyUnreachable(hftp::IDownloadStatus& status)
{
    const boost::optional<CURLcode>& code = status.GetCurlCode();
    return code && (*code == CURLE_COULDNT_RESOLVE_PROXY || *code == CURLE_COULDNT_CONNECT);
}

} // namespace

DirectFallback::DirectFallback(const boost::shared_ptr<hftp::IObserver>& observer, const std::wstring& url,
                               const DownloadOptions& options)
    : observer(observer), url(url), options(options), closed(false), wentDirect(false)
{
    InitializeSRWLock(&lock);
}

DirectFallback::~DirectFallback()
{
}

bool DirectFallback::OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status)
{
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
    AcquireSRWLockExclusive(&lock);
    closed = true;
    running.swap(direct);
    ReleaseSRWLockExclusive(&lock);
    // Released outside the lock: the release waits for the transfer's worker.
    running.reset();
}

bool DirectFallback::WentDirect() const
{
    AcquireSRWLockShared(&lock);
    const bool went = wentDirect;
    ReleaseSRWLockShared(&lock);
    return went;
}

// Called on the transfer's worker thread, once at most: the proxy's transfer has ended.
bool DirectFallback::GoDirect()
{
    AcquireSRWLockExclusive(&lock);
    if (!closed && !wentDirect) {
        try {
            direct = StartDownload(url, observer, hftp::ProxyInfo(), options);
            wentDirect = true;
        } catch (...) {
        }
    }
    const bool went = wentDirect;
    ReleaseSRWLockExclusive(&lock);
    return went;
}
