#pragma once

#include <boost/shared_ptr.hpp>

#include "hftp/ServiceFactory.h"
#include "plugin/transfer/DownloadOptions.h"

namespace corvane {

// The plug-in's factory of pooled transfers. Its default is no proxy: each download names the
// proxy it chose itself.
class DownloadServiceFactory : public hftp::ServiceFactory
{
public:
    ~DownloadServiceFactory() override;

    hftp::ProxyInfo GetDefaultProxy() override;
};

// A new factory, owned through its interface.
boost::shared_ptr<hftp::IServiceFactory> CreateServiceFactory();

// Starts a pooled GET (or the options' POST) of `url` through `proxy` (none when its host is empty) with the
// options' stall limit and request lines.
boost::shared_ptr<hftp::IService> StartDownload(const std::wstring& url,
                                                const boost::shared_ptr<hftp::IObserver>& observer,
                                                const hftp::ProxyInfo& proxy, const DownloadOptions& options);

} // namespace corvane
