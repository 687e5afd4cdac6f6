#include "plugin/DownloadDriver.h"

bool PerformDownload(const DownloadRequest& request, ProgressDialog* dialog)
{
    if (request.url.empty() || request.path.empty())
        return false;
    // Temporary: transfers are not wired in until the pooled transfer services exist, so every
    // download fails and leaves nothing behind.
    return false;
}
