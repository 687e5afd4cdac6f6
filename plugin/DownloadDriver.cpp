/*
 * Runs one transfer from choosing a proxy to reporting how it ended. Transfer starts the library
 * download with the observer, or with a DirectFallback in front of it when a system proxy was
 * found. It then polls the observer until an outcome arrives or the network goes, releases the
 * service to stop anything still running, and turns the observer's flags into a DownloadEnd.
 * PerformDownload is the dialog's entry: default options and no proxy.
 */
#include "plugin/DownloadDriver.h"

#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "hftp/detail/TearDownProcessObjects.h"
#include "plugin/DirectFallback.h"
#include "plugin/DownloadObserver.h"
#include "plugin/ProxyAddress.h"
#include "plugin/ServiceFactory.h"
#include "plugin/SystemProxy.h"
#include "tools/SystemTools.h"

namespace {

// The network is looked at this often while the transfer runs; an outcome ends the wait at once.
const unsigned NetworkCheckInterval = 2000;

// The network is checked before every wait, so its loss ends the loop within about one interval
// even when no outcome arrives.
void WaitForEnd(ITransferObserver& observer)
{
    while (!observer.IsCompleted() && !observer.IsFailed() && !observer.IsInterrupted() &&
           Tools::SystemTools::IsNetworkAvailable())
        observer.WaitForOutcome(NetworkCheckInterval);
}

} // namespace

// For any other proxy use the default-constructed value is returned.
hftp::ProxyInfo ChooseProxy(const std::wstring& url, const DownloadOptions& options)
{
    hftp::ProxyInfo proxy;
    if (options.proxyUse == ProxyUse::Given)
        ReadProxyAddress(options.proxy, proxy);
    else if (options.proxyUse == ProxyUse::System)
        ReadProxyAddress(SystemProxyFor(url), proxy);
    return proxy;
}

DownloadEnd Transfer(const std::wstring& url, const boost::shared_ptr<ITransferObserver>& observer,
                     const DownloadOptions& options, const hftp::ProxyInfo& proxy)
{
    DownloadEnd end;
    boost::shared_ptr<DirectFallback> fallback;
    boost::shared_ptr<hftp::IService> service;
    try {
        // A fallback is made only when a system proxy was actually found; it stands between the
        // library and the observer.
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
    // Cancelled counts only when not completed; networkLost is what remains when none of
    // completed, interrupted or failed was set, so a failed transfer never reports network loss.
    end.cancelled = !end.completed && observer->IsInterrupted();
    end.networkLost = !end.completed && !end.cancelled && !observer->IsFailed();
    // A transfer still running is cancelled here; the observer then deletes the partial file.
    service.reset();
    if (fallback)
        fallback->Close();
    // True only when a proxy was chosen and the fallback, if any, did not switch to a direct
    // connection.
    end.viaProxy = !proxy.host.empty() && !(fallback && fallback->WentDirect());
    end.outcome = observer->GetOutcome();
    return end;
}

bool PerformDownload(const DownloadRequest& request, ProgressDialog* dialog)
{
    if (request.url.empty() || request.path.empty())
        return false;
    try {
        // Uses plain DownloadOptions rather than CommandDefaults and an empty proxy, so no
        // fallback is made.
        return Transfer(request.url, boost::make_shared<DownloadObserver>(request.path, dialog),
                        DownloadOptions(), hftp::ProxyInfo())
            .completed;
    } catch (...) {
        return false;
    }
}

void EndTransferThreads()
{
    hftp::detail::TearDownProcessObjects();
}
