#include "plugin/DownloadDriver.h"

#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "hftp/detail/TearDownProcessObjects.h"
#include "plugin/DownloadObserver.h"
#include "plugin/ServiceFactory.h"
#include "tools/SystemTools.h"

namespace {

// The network is looked at this often while the transfer runs; an outcome ends the wait at once.
const unsigned NetworkCheckInterval = 2000;

// A transfer that has moved less than 1 byte per second for this long is given up: a server or
// proxy that stops sending while the network check still passes would otherwise hold the
// installer for ever.
const int StallLimitSeconds = 60;

void WaitForEnd(DownloadObserver& observer)
{
    while (!observer.IsCompleted() && !observer.IsFailed() &&
           Tools::SystemTools::IsNetworkAvailable())
        observer.WaitForOutcome(NetworkCheckInterval);
}

bool Download(const DownloadRequest& request, ProgressDialog* dialog)
{
    boost::shared_ptr<DownloadObserver> observer;
    boost::shared_ptr<hftp::IService> service;
    try {
        observer = boost::make_shared<DownloadObserver>(request.path, dialog);
        // The factory goes as soon as the service exists; the transfer does not need it.
        service = CreateServiceFactory()->CreatePooledService(
            request.url, observer, nullptr, std::wstring(), std::wstring(), StallLimitSeconds,
            std::vector<std::wstring>());
    } catch (...) {
        // No transfer was started, so nothing was written.
        return false;
    }
    WaitForEnd(*observer);
    const bool completed = observer->IsCompleted();
    // A transfer still running is cancelled here; the observer then deletes the partial file.
    service.reset();
    return completed;
}

} // namespace

bool PerformDownload(const DownloadRequest& request, ProgressDialog* dialog)
{
    return !request.url.empty() && !request.path.empty() && Download(request, dialog);
}

void EndTransferThreads()
{
    hftp::detail::TearDownProcessObjects();
}
