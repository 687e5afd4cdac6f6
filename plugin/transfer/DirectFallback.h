#pragma once

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include "hftp/IObserver.h"
#include "hftp/IService.h"
#include "plugin/transfer/DownloadOptions.h"

namespace corvane {

// Stands between a transfer through the system's proxy and the download's observer. When that
// proxy cannot be reached at all (its name unknown, or the connection refused), the download
// starts once more without a proxy, in place of the failure: a proxy setting left from another
// network does not stop it. Every other event goes to the observer as it is; so do all of the
// direct transfer's.
class DirectFallback : public hftp::IObserver
{
public:
    DirectFallback(const boost::shared_ptr<hftp::IObserver>& observer, const std::wstring& url,
                   const DownloadOptions& options);
    ~DirectFallback() override;

    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override;
    bool OnHeader(hftp::IDownloadStatus* status) override;
    std::uint32_t GetMaxReceiveSpeed() override;
    long GetConnectTimeout() override;
    std::uint32_t GetLargestBlock() override;

    // Cancels the direct transfer if one runs, and starts none from then on.
    void Close();
    // Whether the download went on without the proxy.
    bool WentDirect() const;

private:
    // Starts the direct transfer, unless closed; false when none could be started.
    bool GoDirect();

    const boost::shared_ptr<hftp::IObserver> observer;
    const std::wstring url;
    const DownloadOptions options;
    // Guards the three below.
    mutable boost::mutex mutex;
    bool closed;
    bool wentDirect;
    boost::shared_ptr<hftp::IService> direct;
};

} // namespace corvane
