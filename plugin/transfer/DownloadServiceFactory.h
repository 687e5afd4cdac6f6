#pragma once

#include <boost/shared_ptr.hpp>

#include "hftp/ServiceFactory.h"
#include "plugin/DownloadOptions.h"

// The plug-in's service factory: transfers without a proxy.
class ServiceFactory : public hftp::ServiceFactory
{
public:
    ~ServiceFactory() override;

    hftp::ProxyInfo GetDefaultProxy() override;
};

// A new factory, owned through its interface.
boost::shared_ptr<hftp::IServiceFactory> CreateServiceFactory();

// Starts a pooled GET of `url` through `proxy` (none when its host is empty) with the options'
// stall limit and request lines.
boost::shared_ptr<hftp::IService> StartDownload(const std::wstring& url,
                                                const boost::shared_ptr<hftp::IObserver>& observer,
                                                const hftp::ProxyInfo& proxy, const DownloadOptions& options);
