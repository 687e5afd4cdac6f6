/*
 * Checks network detection. On Windows it calls IsNetworkAvailable on the live system. Elsewhere
 * it feeds hand-written route tables, in the text layouts of Linux /proc/net/route and
 * /proc/net/ipv6_route, to the IPv4 and IPv6 default-route parsers through string streams. Each
 * table case has a label, its text and whether a usable default route must be found.
 */
#include "tools/SystemTools.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sstream>
#include "tools/detail/NetworkState.h"
#endif

namespace {

#ifdef _WIN32

// Wine reports the host's network: an adapter that is up and a LAN connection.
TEST(NetworkCheck, ReportsTheNetworkOfTheSystem)
{
    EXPECT_TRUE(Tools::SystemTools::IsNetworkAvailable());
}

#else

using Tools::SystemTools::detail::HasDefaultRoute4;
using Tools::SystemTools::detail::HasDefaultRoute6;

// The IPv4 table begins with this heading line, so every case is prefixed with it and the parser
// must skip it.
const char Ipv4Heading[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

struct RouteCase
{
    const char* label;
    std::string table;
    bool expected;
};

TEST(NetworkCheck, FindsAUsableIpv4DefaultRoute)
{
    // Only the first row is accepted: a zero destination and mask, flags 0003, on eth0. A
    // non-default destination, a route marked down, a reject route, a loopback interface, a short
    // line and an empty table are all rejected.
    const RouteCase cases[] = {
        {"default via eth0", "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", true},
        {"only a link route", "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", false},
        {"default route down", "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", false},
        {"reject route", "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n", false},
        {"on the loopback", "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", false},
        {"truncated line", "eth0\t00000000\t010200C0\n", false},
        {"empty table", "", false},
    };
    for (const RouteCase& c : cases) {
        // The heading is joined with each case to form one stream.
        std::istringstream table(Ipv4Heading + c.table);
        EXPECT_EQ(c.expected, HasDefaultRoute4(table)) << c.label;
    }
}

TEST(NetworkCheck, FindsAUsableIpv6DefaultRoute)
{
    const std::string zero(32, '0');
    // The IPv6 rows have no heading. Their fields are destination, prefix length, source, source
    // prefix, next hop, metric, reference count, use, flags and interface. A zero destination with
    // prefix length 00 on a real interface is the only accepted row; the unreachable loopback row
    // and the prefix-40 route are not.
    const RouteCase cases[] = {
        {"default via eth0",
         zero + " 00 " + zero +
             " 00 fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n",
         true},
        {"unreachable on lo",
         zero + " 00 " + zero + " 00 " + zero + " ffffffff 00000001 00000000 00200200       lo\n", false},
        {"prefix route",
         "fd000000000000000000000000000000 40 " + zero + " 00 " + zero +
             " 00000100 00000001 00000000 00000001     eth0\n",
         false},
        {"empty table", "", false},
    };
    for (const RouteCase& c : cases) {
        std::istringstream table(c.table);
        EXPECT_EQ(c.expected, HasDefaultRoute6(table)) << c.label;
    }
}

#endif

} // namespace
