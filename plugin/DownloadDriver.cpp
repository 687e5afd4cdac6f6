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

void WaitForEnd(ITransferObserver& observer)
{
    while (!observer.IsCompleted() && !observer.IsFailed() && !observer.IsInterrupted() &&
           Tools::SystemTools::IsNetworkAvailable())
        observer.WaitForOutcome(NetworkCheckInterval);
}

} // namespace

DownloadEnd Transfer(const std::wstring& url, const boost::shared_ptr<ITransferObserver>& observer,
                     const DownloadOptions& options)
{
    DownloadEnd end;
    boost::shared_ptr<hftp::IService> service;
    try {
        // The factory goes as soon as the service exists; the transfer does not need it.
        service = CreateServiceFactory()->CreatePooledService(
            url, observer, nullptr, std::wstring(), std::wstring(), options.stallSeconds, options.headers);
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
    end.outcome = observer->GetOutcome();
    return end;
}

bool PerformDownload(const DownloadRequest& request, ProgressDialog* dialog)
{
    if (request.url.empty() || request.path.empty())
        return false;
    try {
        return Transfer(request.url, boost::make_shared<DownloadObserver>(request.path, dialog),
                        DownloadOptions())
            .completed;
    } catch (...) {
        return false;
    }
}

void EndTransferThreads()
{
    hftp::detail::TearDownProcessObjects();
}
