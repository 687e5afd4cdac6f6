#pragma once

#include <string>

namespace corvane {

// The parts of an address "scheme://[user[:password]@]host[:port][/...]": the scheme in lower
// case ("http" when the address has none), and the host without brackets, as written.
std::wstring AddressScheme(const std::wstring& address);
std::wstring AddressHost(const std::wstring& address);

// The proxy that a Windows proxy list names for a scheme ("http" or "https"), as an address
// libcurl reads: "http://host:port", or "socks4a://host:port" for a SOCKS entry. The list holds
// entries "host:port" (for every scheme) or "scheme=host:port", separated by semicolons or white
// space; the scheme's own entry wins over one for every scheme, which wins over a SOCKS entry.
// Empty when none fits: the connection then goes direct.
std::wstring PickProxy(const std::wstring& list, const std::wstring& scheme);

// Whether a Windows bypass list sends requests for `host` straight to the server: entries
// separated by semicolons, commas or white space, each a host name or address in which * stands
// for any text (a scheme:// before it is ignored), case-insensitive; "<local>" stands for every
// name without a dot.
bool Bypasses(const std::wstring& list, const std::wstring& host);

} // namespace corvane
