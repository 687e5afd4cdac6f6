/*
 * Judges the network natively from two sources: the getifaddrs list, walked for one usable
 * interface, and the kernel's textual route tables, read line by line from a stream for one usable
 * default route. Lines without the full set of fields are skipped rather than failing the scan,
 * and the first match ends it.
 */
#include "tools/detail/NetworkState.h"

#include <boost/shared_ptr.hpp>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <sstream>
#include <string>
#include <sys/socket.h>

namespace Tools {
namespace SystemTools {
namespace detail {

namespace {

const char LoopbackName[] = "lo";

bool IsUsable(const ifaddrs& entry)
{
    if (!entry.ifa_addr)
        return false;
    const int family = entry.ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6)
        return false;
    const unsigned flags = entry.ifa_flags;
    return (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
}

bool IsUsableRoute(unsigned long flags, const std::string& interfaceName)
{
    return (flags & RTF_UP) && !(flags & RTF_REJECT) && interfaceName != LoopbackName;
}

bool IsAllZero(const std::string& hex)
{
    // The emptiness test is needed because find_first_not_of also finds nothing in an empty
    // string.
    return !hex.empty() && hex.find_first_not_of('0') == std::string::npos;
}

unsigned long ParseHex(const std::string& hex)
{
    std::istringstream in(hex);
    unsigned long value = 0;
    in >> std::hex >> value;
    // A field that does not parse gives 0, which lacks RTF_UP, so its route never counts; "0003"
    // gives 3, which has RTF_UP set.
    return in ? value : 0;
}

} // namespace

bool HasRunningInterface()
{
    ifaddrs* list = 0;
    // A failing getifaddrs counts as no running interface.
    if (getifaddrs(&list) != 0)
        return false;
    // freeifaddrs runs as the deleter, so the list is freed on each return, the early true
    // included.
    const boost::shared_ptr<ifaddrs> owner(list, freeifaddrs);
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (IsUsable(*entry))
            return true;
    }
    return false;
}

// Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first line is a heading.
bool HasDefaultRoute4(std::istream& table)
{
    std::string line;
    // Drops the heading line before the scan.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
            continue;
        if (IsAllZero(destination) && IsAllZero(mask) && IsUsableRoute(ParseHex(flags), name))
            return true;
    }
    return false;
}

// Destination, prefix length, source, source prefix length, next hop, metric, reference
// count, use count, flags, interface; no heading.
bool HasDefaultRoute6(std::istream& table)
{
    std::string line;
    // This table has no heading, so every line is a candidate.
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string destination, prefixLength, source, sourceLength, nextHop, metric, refCount, use, flags,
            name;
        if (!(fields >> destination >> prefixLength >> source >> sourceLength >> nextHop >> metric >>
              refCount >> use >> flags >> name))
            continue;
        if (IsAllZero(destination) && IsAllZero(prefixLength) && IsUsableRoute(ParseHex(flags), name))
            return true;
    }
    return false;
}

} // namespace detail
} // namespace SystemTools
} // namespace Tools
