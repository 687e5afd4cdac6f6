#include "plugin/transfer/Transfer.h"

#include <boost/make_shared.hpp>

#include "plugin/transfer/DirectFallback.h"
#include "plugin/transfer/DownloadServiceFactory.h"
#include "tools/SystemTools.h"

namespace corvane {

namespace {

// The network is looked at this often while the transfer runs; an outcome ends the wait at once.
const unsigned NetworkCheckInterval = 2000;

void WaitForEnd(ITransferObserver& observer)
{
    while (!observer.IsCompleted() && !observer.IsFailed() && !observer.IsInterrupted() &&
           Tools::SystemTools::IsNetworkAvailable())
        observer.WaitForOutcome(NetworkCheckInterval);
}

} // namespace

DownloadEnd Transfer(const std::wstring& url, const boost::shared_ptr<ITransferObserver>& observer,
                     const DownloadOptions& options, const hftp::ProxyInfo& proxy)
{
    DownloadEnd end;
    boost::shared_ptr<DirectFallback> fallback;
    boost::shared_ptr<hftp::IService> service;
    try {
        if (options.proxyUse == ProxyUse::System && !proxy.host.empty())
            fallback = boost::make_shared<DirectFallback>(observer, url, options);
        service = StartDownload(url, fallback ? boost::shared_ptr<hftp::IObserver>(fallback) : observer, proxy,
                                options);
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
