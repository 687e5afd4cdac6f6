#include "plugin/transfer/Transfer.h"

#include <boost/make_shared.hpp>

#include "hftp/EventCode.h"
#include "hftp/ProxyCertificate.h"
#include "plugin/transfer/DirectFallback.h"
#include "plugin/transfer/DownloadServiceFactory.h"
#include "tools/SystemTools.h"

namespace corvane {

namespace {

// The network is looked at this often while the transfer runs; an outcome ends the wait at once.
// The first look comes after the first interval: a look costs a few milliseconds, which a short
// transfer need not pay, and a transfer without a network fails by itself.
const unsigned NetworkCheckInterval = 2000;

void WaitForEnd(ITransferObserver& observer)
{
    while (!observer.WaitForOutcome(NetworkCheckInterval) && Tools::SystemTools::IsNetworkAvailable()) {
    }
}

// The proxy the transfer may use: an HTTPS proxy's certificate is checked first, since a tunnel's
// request carries the proxy's credentials before the transfer sees that certificate. A proxy
// whose certificate could not be looked at gets no credentials. False when it is refused.
bool CheckProxy(const DownloadOptions& options, hftp::ProxyInfo& proxy, DownloadEnd& end)
{
    long problem = 0;
    const hftp::ProxyCertificate verdict =
        hftp::CheckProxyCertificate(proxy, options.connectSeconds, problem);
    if (verdict == hftp::ProxyCertificate::Unreachable) {
        proxy.credentials.clear();
        proxy.authMethods = 0;
    }
    if (verdict != hftp::ProxyCertificate::Refused)
        return true;
    end.viaProxy = true;
    end.outcome.eventCode = hftp::AccessDenied;
    end.outcome.curlCode = CURLE_PEER_FAILED_VERIFICATION;
    end.outcome.osError = problem;
    return false;
}

} // namespace

DownloadEnd Transfer(const std::wstring& url, const boost::shared_ptr<ITransferObserver>& observer,
                     const DownloadOptions& options, const hftp::ProxyInfo& chosen)
{
    DownloadEnd end;
    boost::shared_ptr<DirectFallback> fallback;
    boost::shared_ptr<hftp::IService> service;
    hftp::ProxyInfo proxy = chosen;
    try {
        if (!CheckProxy(options, proxy, end))
            return end;
        if (options.proxyUse == ProxyUse::System && !proxy.host.empty())
            fallback = boost::make_shared<DirectFallback>(observer, url, options);
        service = StartDownload(url, fallback ? boost::shared_ptr<hftp::IObserver>(fallback) : observer,
                                proxy, options);
    } catch (...) {
        // No transfer was started, so nothing was written.
        return end;
    }
    WaitForEnd(*observer);
    end.completed = observer->IsCompleted();
    end.cancelled = !end.completed && observer->IsInterrupted();
    end.networkLost = !end.completed && !end.cancelled && !observer->IsFailed();
    // A transfer still running is cancelled here; the observer then deletes the partial file.
    service.reset();
    if (fallback)
        fallback->Close();
    end.viaProxy = !proxy.host.empty() && !(fallback && fallback->WentDirect());
    end.outcome = observer->GetOutcome();
    return end;
}

} // namespace corvane
