#pragma once

#include <windows.h>

#include <string>

#include "hftp/ProxyInfo.h"
#include "plugin/proxy/ProxyMemo.h"

namespace corvane {

// Where a download's requests go.
enum class ProxyUse
{
    // Straight to the server.
    Direct,
    // Through the proxy the current user's Internet settings choose for the address.
    System,
    // Through the proxy the script gave.
    Given
};

// The proxy `use` chooses for `url` (`given`: the script's address, for ProxyUse::Given); its
// host is empty for none. The system's settings may take seconds to read (a configuration
// script, automatic detection), so a download asks once, and with a `memo` (may be null) the
// downloads of one command ask once for each scheme and host; setting `cancel` (may be null) ends
// that at once, with no proxy. `noScript`: see SystemProxyFor.
hftp::ProxyInfo ChooseProxy(const std::wstring& url, ProxyUse use, const std::wstring& given, HANDLE cancel,
                            ProxyMemo* memo = nullptr, bool* noScript = nullptr);

} // namespace corvane
