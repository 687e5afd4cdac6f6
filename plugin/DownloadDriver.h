#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "hftp/ProxyInfo.h"
#include "plugin/DownloadOptions.h"
#include "plugin/DownloadReason.h"
#include "plugin/DownloadRequest.h"

class ITransferObserver;
class ProgressDialog;

// Carries one download from start to end on the progress dialog's worker thread; true when the
// transfer completed and the whole body is at the request's path. Nothing of the transfer
// reaches the observer or the window once this returns; the library's threads may still run.
bool PerformDownload(const DownloadRequest& request, ProgressDialog* dialog);

// The proxy the options choose for `url`; its host is empty for none. The system's settings may
// take seconds to read (a configuration script, automatic detection), so a download asks once.
hftp::ProxyInfo ChooseProxy(const std::wstring& url, const DownloadOptions& options);

// Fetches `url` through `proxy` (chosen for the options) into the observer's file and waits until
// the transfer has ended, the network has gone or the observer was interrupted; a transfer still
// running then is cancelled and its partial file deleted. The same guarantees as PerformDownload.
DownloadEnd Transfer(const std::wstring& url, const boost::shared_ptr<ITransferObserver>& observer,
                     const DownloadOptions& options, const hftp::ProxyInfo& proxy);

// Ends every thread of the transfer library, so that the next download starts afresh.
void EndTransferThreads();
