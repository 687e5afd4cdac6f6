#pragma once

#include <boost/shared_ptr.hpp>

#include "hftp/ServiceFactory.h"

// The plug-in's service factory: transfers without a proxy.
class ServiceFactory : public hftp::ServiceFactory
{
public:
    ~ServiceFactory() override;

    hftp::ProxyInfo GetDefaultProxy() override;
};

// A new factory, owned through its interface.
boost::shared_ptr<hftp::IServiceFactory> CreateServiceFactory();
