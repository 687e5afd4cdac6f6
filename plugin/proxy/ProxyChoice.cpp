#include "plugin/proxy/ProxyChoice.h"

#include "plugin/proxy/ProxyAddress.h"
#include "plugin/proxy/SystemProxy.h"

namespace corvane {

namespace {

bool IsSet(HANDLE event)
{
    return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

} // namespace

hftp::ProxyInfo ChooseProxy(const std::wstring& url, ProxyUse use, const std::wstring& given, HANDLE cancel,
                            ProxyMemo* memo)
{
    hftp::ProxyInfo proxy;
    if (use == ProxyUse::Given)
        ReadProxyAddress(given, proxy);
    if (use != ProxyUse::System || (memo && memo->Recall(url, proxy)))
        return proxy;
    ReadProxyAddress(SystemProxyFor(url, cancel), proxy);
    // A cancelled question has no answer to keep.
    if (memo && !IsSet(cancel))
        memo->Keep(url, proxy);
    return proxy;
}

} // namespace corvane
