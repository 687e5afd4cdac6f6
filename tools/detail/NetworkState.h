#pragma once

#include <istream>

namespace Tools {
namespace SystemTools {
namespace detail {

// Natively a working network is a non-loopback interface that is up and running with
// an IPv4 or IPv6 address, and an internet connection is a usable default route.
bool HasRunningInterface();

// A default route in the kernel's IPv4 (/proc/net/route) or IPv6 (/proc/net/ipv6_route)
// table: destination and mask all zero, up, not a reject route, not on the loopback.
bool HasDefaultRoute4(std::istream& table);
bool HasDefaultRoute6(std::istream& table);

} // namespace detail
} // namespace SystemTools
} // namespace Tools
