#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "hftp/ProxyInfo.h"
#include "plugin/transfer/DownloadEnd.h"
#include "plugin/transfer/DownloadOptions.h"
#include "plugin/transfer/ITransferObserver.h"

namespace corvane {

// Fetches `url` through `proxy` (chosen for the options) into the observer's file and waits until
// the transfer has ended, the network has gone or the observer was interrupted; a transfer still
// running then is cancelled and its partial file deleted. Nothing of the transfer reaches the
// observer once this returns; the library's threads may still run.
DownloadEnd Transfer(const std::wstring& url, const boost::shared_ptr<ITransferObserver>& observer,
                     const DownloadOptions& options, const hftp::ProxyInfo& proxy);

} // namespace corvane
