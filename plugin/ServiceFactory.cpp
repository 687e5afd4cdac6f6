/*
 * Supplies a service factory whose default proxy is a default-built ProxyInfo, owned through a
 * shared pointer.
 */
#include "plugin/ServiceFactory.h"

ServiceFactory::~ServiceFactory()
{
}

hftp::ProxyInfo ServiceFactory::GetDefaultProxy()
{
    return hftp::ProxyInfo();
}

boost::shared_ptr<hftp::IServiceFactory> CreateServiceFactory()
{
    return boost::shared_ptr<hftp::IServiceFactory>(new ServiceFactory);
}
