#pragma once

#include "plugin/DownloadRequest.h"

class ProgressDialog;

// Carries one download from start to end on the progress dialog's worker thread; true when the
// transfer completed and the whole body is at the request's path. Nothing of the transfer
// reaches the observer or the window once this returns; the library's threads may still run.
bool PerformDownload(const DownloadRequest& request, ProgressDialog* dialog);

// Ends every thread of the transfer library, so that the next download starts afresh.
void EndTransferThreads();
