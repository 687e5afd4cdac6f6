#include "plugin/proxy/ProxyChoice.h"

#include "plugin/proxy/ProxyAddress.h"
#include "plugin/proxy/SystemProxy.h"

namespace corvane {

hftp::ProxyInfo ChooseProxy(const std::wstring& url, ProxyUse use, const std::wstring& given, HANDLE cancel,
                            bool* noScript)
{
    hftp::ProxyInfo proxy;
    if (use == ProxyUse::Given)
        ReadProxyAddress(given, proxy);
    else if (use == ProxyUse::System)
        ReadProxyAddress(SystemProxyFor(url, cancel, noScript), proxy);
    return proxy;
}

} // namespace corvane
