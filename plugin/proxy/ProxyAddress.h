#pragma once

#include <string>

#include "hftp/ProxyInfo.h"

namespace corvane {

// The transfer library's settings for a proxy address "scheme://[user:password@]host[:port]"
// (http, https, socks4, socks4a, socks5 or socks5h; none is http). An HTTP proxy without
// credentials in its address that asks for some (407) gets the logged-on user's, by Negotiate
// (or NTLM, where libcurl has it); credentials in the address, percent-decoded, go by whichever
// method the proxy asks for. False, with `info` untouched, for an
// address of another scheme, without a host, or holding a NUL.
bool ReadProxyAddress(const std::wstring& address, hftp::ProxyInfo& info);

} // namespace corvane
