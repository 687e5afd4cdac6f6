#pragma once

#include "plugin/transfer/DownloadRequest.h"
#include "plugin/transfer/IProgressSink.h"

namespace corvane {

// Carries the export's one download from start to end, its percentage told to `progress`
// (null: to nobody); true when the transfer completed and the whole body is at the request's
// path. Nothing of the transfer reaches the observer or `progress` once this returns; the
// library's threads may still run.
bool PerformDownload(const DownloadRequest& request, IProgressSink* progress);

} // namespace corvane
