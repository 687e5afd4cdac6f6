#pragma once

#include <windows.h>

#include <string>

namespace corvane {

// The proxy the current user's Internet settings choose for `url`, as an address libcurl reads;
// empty for a direct connection. An automatic configuration script (the one the settings name,
// or one found by automatic detection) decides first, within DiscoveryMilliseconds for detection
// and script together; when there is none, it cannot be had or it gives no answer in that time,
// the fixed proxy, unless the bypass list names the host. Ends at once, with no proxy, when
// `cancel` (may be null) is set. `noScript` (may be null) is set when no script answered; once
// set, the script is not looked for again, so that the other addresses of one download do not
// each pay for a search that found nothing.
std::wstring SystemProxyFor(const std::wstring& url, HANDLE cancel, bool* noScript = nullptr);

// The bound of automatic detection and the configuration script together.
const unsigned DiscoveryMilliseconds = 10000;

} // namespace corvane
