/*
 * Reads the current user's Internet settings through WinHTTP. When automatic detection or a script
 * address is set, and no earlier call recorded in noScript that no script answered, it asks the
 * script in a separate process. An answer decides the proxy, and a cancel yields none. Anything
 * else falls back to the fixed proxy list, unless the bypass list covers the host.
 */
#include "plugin/proxy/SystemProxy.h"

#include <winhttp.h>

#include "plugin/proxy/ProxyList.h"
#include "plugin/proxy/ScriptQuery.h"

namespace corvane {

namespace {

// The text of a string WinHTTP allocated for the caller, which it then frees.
std::wstring Take(LPWSTR text)
{
    if (!text)
        return std::wstring();
    const std::wstring copy(text);
    GlobalFree(text);
    return copy;
}

} // namespace

std::wstring SystemProxyFor(const std::wstring& url, HANDLE cancel, bool* noScript)
{
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
        return std::wstring();
    const std::wstring script = Take(config.lpszAutoConfigUrl);
    const std::wstring fixed = Take(config.lpszProxy);
    const std::wstring bypass = Take(config.lpszProxyBypass);
    const std::wstring scheme = AddressScheme(url);
    if ((config.fAutoDetect || !script.empty()) && !(noScript && *noScript)) {
        const ScriptAnswer answer =
            AskScriptApart(url, config.fAutoDetect, script, cancel, DiscoveryMilliseconds);
        if (answer.kind == ScriptAnswer::Answered)
            return PickProxy(answer.list, scheme);
        // A cancel returns empty without setting noScript, so a later call still tries the script.
        if (answer.kind == ScriptAnswer::Cancelled)
            return std::wstring();
        if (noScript)
            *noScript = true;
    }
    if (fixed.empty() || Bypasses(bypass, AddressHost(url)))
        return std::wstring();
    return PickProxy(fixed, scheme);
}

} // namespace corvane
