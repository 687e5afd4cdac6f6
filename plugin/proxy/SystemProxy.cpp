#include "plugin/proxy/SystemProxy.h"

#include <windows.h>
#include <winhttp.h>

#include "plugin/proxy/ProxyList.h"

namespace corvane {

namespace {

// How long finding and fetching a configuration script may take at each step: a network without
// one must not cost a download much of its time.
const int ScriptStepTimeout = 5000;

// The text of a string WinHTTP allocated for the caller, which it then frees.
std::wstring Take(LPWSTR text)
{
    if (!text)
        return std::wstring();
    const std::wstring copy(text);
    GlobalFree(text);
    return copy;
}

// Asks the configuration script (`script`, or one detected when `detect`) for the proxy list
// of `url`; false when there is no answer.
bool AskScript(const std::wstring& url, bool detect, const std::wstring& script, std::wstring& list)
{
    HINTERNET session =
        WinHttpOpen(L"Corvane", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session)
        return false;
    WinHttpSetTimeouts(session, ScriptStepTimeout, ScriptStepTimeout, ScriptStepTimeout, ScriptStepTimeout);
    WINHTTP_AUTOPROXY_OPTIONS options = {};
    if (detect) {
        options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    if (!script.empty()) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = script.c_str();
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info = {};
    const bool answered = WinHttpGetProxyForUrl(session, url.c_str(), &options, &info);
    WinHttpCloseHandle(session);
    if (!answered)
        return false;
    const std::wstring proxies = Take(info.lpszProxy);
    Take(info.lpszProxyBypass);
    list = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? proxies : std::wstring();
    return true;
}

} // namespace

std::wstring SystemProxyFor(const std::wstring& url)
{
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
        return std::wstring();
    const std::wstring script = Take(config.lpszAutoConfigUrl);
    const std::wstring fixed = Take(config.lpszProxy);
    const std::wstring bypass = Take(config.lpszProxyBypass);
    const std::wstring scheme = AddressScheme(url);
    std::wstring list;
    if ((config.fAutoDetect || !script.empty()) && AskScript(url, config.fAutoDetect, script, list))
        return PickProxy(list, scheme);
    if (fixed.empty() || Bypasses(bypass, AddressHost(url)))
        return std::wstring();
    return PickProxy(fixed, scheme);
}

} // namespace corvane
