#pragma once

#include "plugin/DownloadRequest.h"

class ProgressDialog;

// Carries one download from start to end on the progress dialog's worker thread; true when the
// transfer completed and the whole body is at the request's path.
bool PerformDownload(const DownloadRequest& request, ProgressDialog* dialog);
