#include "tools/SystemTools.h"

#ifdef _WIN32
#include <windows.h>
#include <wininet.h>
#else
#include <fstream>
#include "tools/detail/NetworkState.h"
#endif

namespace Tools {
namespace SystemTools {

#ifdef _WIN32
namespace {

typedef BOOL(WINAPI* IsNetworkAliveFunction)(LPDWORD);

// The notification library is looked up at run time (the 32-bit tool chain has no import
// library for it), by its full path in the system directory so that no library of the
// same name next to the installer is picked up.
bool AskIsNetworkAlive()
{
    const std::wstring directory = GetSystemDirectoryPath();
    if (directory.empty())
        return false;
    const HMODULE library = LoadLibraryW((directory + L"\\sensapi.dll").c_str());
    if (!library)
        return false;
    const IsNetworkAliveFunction isNetworkAlive = reinterpret_cast<IsNetworkAliveFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "IsNetworkAlive")));
    DWORD flags = 0;
    const bool alive = isNetworkAlive && isNetworkAlive(&flags) == TRUE;
    FreeLibrary(library);
    return alive;
}

} // namespace

bool IsNetworkAvailable()
{
    if (!AskIsNetworkAlive())
        return false;
    DWORD connectionFlags = 0;
    return InternetGetConnectedState(&connectionFlags, 0) == TRUE;
}
#else
bool IsNetworkAvailable()
{
    if (!detail::HasRunningInterface())
        return false;
    std::ifstream ipv4("/proc/net/route");
    if (detail::HasDefaultRoute4(ipv4))
        return true;
    std::ifstream ipv6("/proc/net/ipv6_route");
    return detail::HasDefaultRoute6(ipv6);
}
#endif

} // namespace SystemTools
} // namespace Tools
