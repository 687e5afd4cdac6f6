#pragma once

#include <string>

namespace corvane {

// The proxy the current user's Internet settings choose for `url`, as an address libcurl reads;
// empty for a direct connection. An automatic configuration script (the one the settings name,
// or one found by automatic detection) decides first; when there is none or it cannot be had,
// the fixed proxy, unless the bypass list names the host.
std::wstring SystemProxyFor(const std::wstring& url);

} // namespace corvane
