/*
 * Runs a single transfer of the request's url into a DownloadObserver for its path, with
 * default-made options and ProxyInfo.
 */
#include "plugin/transfer/PerformDownload.h"

#include <boost/make_shared.hpp>

#include "plugin/transfer/DownloadObserver.h"
#include "plugin/transfer/Transfer.h"

namespace corvane {

bool PerformDownload(const DownloadRequest& request, IProgressSink* progress)
{
    if (request.url.empty() || request.path.empty())
        return false;
    try {
        return Transfer(request.url, boost::make_shared<DownloadObserver>(request.path, progress),
                        DownloadOptions(), hftp::ProxyInfo())
            .completed;
    } catch (...) {
        // A throw from the observer or Transfer reads as not completed.
        return false;
    }
}

} // namespace corvane
