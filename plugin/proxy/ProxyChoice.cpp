/*
 * Chooses the proxy for one download: a parsed script address, none, or the system's answer, which
 * a ProxyMemo shares among the downloads of one command.
 */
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
                            ProxyMemo* memo, bool* noScript)
{
    hftp::ProxyInfo proxy;
    // An address that does not parse leaves `proxy` empty, so the download goes direct.
    if (use == ProxyUse::Given)
        ReadProxyAddress(given, proxy);
    // Direct and Given return here; a true Await means another download's answer was put into
    // `proxy`.
    if (use != ProxyUse::System || (memo && memo->Await(url, proxy, cancel)))
        return proxy;
    if (!memo) {
        ReadProxyAddress(SystemProxyFor(url, cancel, noScript), proxy);
        return proxy;
    }
    try {
        ReadProxyAddress(SystemProxyFor(url, cancel, noScript), proxy);
    } catch (...) {
        // The downloads waiting for this answer ask themselves.
        memo->Drop(url);
        throw;
    }
    // A cancelled question has no answer to keep.
    if (IsSet(cancel))
        memo->Drop(url);
    else
        memo->Keep(url, proxy);
    return proxy;
}

} // namespace corvane
