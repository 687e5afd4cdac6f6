/*
 * Reports the running Windows version, edition, service pack, processor count and thread kind. The
 * version comes from two sources: CheckOsVersion reads numbers from GetVersionExW, while
 * VerifyOsVersionAtLeast asks VerifyVersionInfoW. IsCompatibilityMode reports any disagreement
 * between the two at the 6.0 or the 6.1 threshold. GetProductInfo, IsWow64Process and IsGUIThread
 * are looked up at run time, and each caller answers false when its function is absent.
 */
#include "tools/SystemTools.h"

#include <boost/format.hpp>

namespace Tools {
namespace SystemTools {

namespace {

typedef BOOL(WINAPI* GetProductInfoFunction)(DWORD, DWORD, DWORD, DWORD, PDWORD);
typedef BOOL(WINAPI* IsWow64ProcessFunction)(HANDLE, PBOOL);
typedef BOOL(WINAPI* IsGuiThreadFunction)(BOOL);

struct Edition
{
    DWORD type;
    const wchar_t* name;
};

// A product type with no entry here gives an empty name.
const Edition Editions[] = {
    {1, L"Ultimate Edition"},
    {2, L"Home Basic Edition"},
    {3, L"Home Premium Edition"},
    {4, L"Enterprise Edition"},
    {6, L"Business Edition"},
    {7, L"Standard Edition"},
    {8, L"Datacenter Edition"},
    {9, L"Small Business Server"},
    {10, L"Enterprise Edition"},
    {11, L"Starter Edition"},
    {12, L"Datacenter Edition (core installation)"},
    {13, L"Standard Edition (core installation)"},
    {14, L"Enterprise Edition (core installation)"},
    {15, L"Enterprise Edition for Itanium-based Systems"},
    {17, L"Web Server Edition"},
    {18, L"Cluster Server Edition"},
    {25, L"Small Business Server Premium Edition"},
};

const wchar_t* EditionName(DWORD type)
{
    for (const Edition& edition : Editions) {
        if (edition.type == type)
            return edition.name;
    }
    // An unknown type yields an empty name, which leaves GetOsVersionName with a trailing space.
    return L"";
}

template <typename Function>
Function Lookup(HMODULE module, const char* name)
{
    // A missing module gives a null function, which every caller reads as an unavailable feature.
    if (!module)
        return 0;
    // The cast passes through a generic function-pointer type so the FARPROC result can become the
    // exact signature.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

bool ReadVersion(OSVERSIONINFOW& info)
{
    ZeroMemory(&info, sizeof(info));
    // The size field tells GetVersionExW which structure it received; the extended form also fills
    // in the service pack numbers.
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionExW(&info) != 0;
}

bool ReadVersion(OSVERSIONINFOEXW& info)
{
    ZeroMemory(&info, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)) != 0;
}

// Windows 2000 has no IsGUIThread; an active window tells instead.
bool HasActiveWindow()
{
    GUITHREADINFO info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) && info.hwndActive != 0;
}

} // namespace

std::wstring GetOsVersionName()
{
    std::wstring name;
    OSVERSIONINFOEXW info;
    if (ReadVersion(info)) {
        name =
            (boost::wformat(L"%1%.%2%.%3%") % info.dwMajorVersion % info.dwMinorVersion % info.dwBuildNumber)
                .str();
        DWORD type = 0;
        if (IsVistaOrLater() && GetProductType(type))
            name += std::wstring(L" ") + EditionName(type);
    }
    // This check runs even when reading failed, so the result can be the marker alone.
    if (IsCompatibilityMode())
        name += L" (Compatibility mode)";
    return name;
}

std::wstring GetServicePackVersion()
{
    OSVERSIONINFOEXW info;
    if (!ReadVersion(info))
        return std::wstring();
    return (boost::wformat(L"%1%.%2%") % info.wServicePackMajor % info.wServicePackMinor).str();
}

bool CheckOsVersion(unsigned major, unsigned minor, bool atLeast)
{
    OSVERSIONINFOW info;
    if (!ReadVersion(info))
        return false;
    if (info.dwMajorVersion == major && info.dwMinorVersion == minor)
        return true;
    if (!atLeast)
        return false;
    // The minor number only counts within the same major version: 10.0 is later than 6.1.
    return info.dwMajorVersion > major || (info.dwMajorVersion == major && info.dwMinorVersion >= minor);
}

bool IsVistaOrLater()
{
    return CheckOsVersion(6, 0, true);
}

bool IsWindows7()
{
    return CheckOsVersion(6, 1, false);
}

bool IsWindows7OrLater()
{
    return CheckOsVersion(6, 1, true);
}

bool VerifyOsVersionAtLeast(unsigned major, unsigned minor)
{
    OSVERSIONINFOEXW info;
    ZeroMemory(&info, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    // Service pack 0 with greater-or-equal lets any service pack pass, so only the major and minor
    // numbers decide.
    info.wServicePackMajor = 0;
    ULONGLONG conditions = 0;
    conditions = VerSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                              conditions) == 1;
}

bool VerifyVistaOrLater()
{
    return VerifyOsVersionAtLeast(6, 0);
}

bool VerifyWindows7OrLater()
{
    return VerifyOsVersionAtLeast(6, 1);
}

bool IsCompatibilityMode()
{
    // Either pair disagreeing counts; when both sources report the same version, both pairs match
    // and the result is false.
    return IsVistaOrLater() != VerifyVistaOrLater() || IsWindows7() != VerifyWindows7OrLater();
}

bool GetProductType(DWORD& productType)
{
    const GetProductInfoFunction getProductInfo =
        Lookup<GetProductInfoFunction>(GetModuleHandleW(L"kernel32.dll"), "GetProductInfo");
    if (!getProductInfo)
        return false;
    // Asks as if for version 6.0 with service pack 0.0.
    return getProductInfo(6, 0, 0, 0, &productType) == 1;
}

bool IsWow64()
{
    const IsWow64ProcessFunction isWow64Process =
        Lookup<IsWow64ProcessFunction>(GetModuleHandleW(L"kernel32"), "IsWow64Process");
    if (!isWow64Process)
        return false;
    BOOL wow64 = FALSE;
    // Needs both a successful call and a true answer, so a 64-bit process or a 32-bit system gives
    // false.
    return isWow64Process(GetCurrentProcess(), &wow64) && wow64 == 1;
}

DWORD GetProcessorCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

bool IsGuiThread()
{
    OSVERSIONINFOW info;
    if (!ReadVersion(info))
        return false;
    // Versions before 5.1 use the active-window test, and the version check comes first so that
    // IsGUIThread is never looked up on them.
    if (info.dwMajorVersion < 5 || (info.dwMajorVersion == 5 && info.dwMinorVersion == 0))
        return HasActiveWindow();
    const HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (!user32)
        return false;
    const IsGuiThreadFunction isGuiThread = Lookup<IsGuiThreadFunction>(user32, "IsGUIThread");
    // FALSE only asks whether the thread is already a GUI thread, without converting it.
    const bool result = isGuiThread && isGuiThread(FALSE) != 0;
    FreeLibrary(user32);
    return result;
}

} // namespace SystemTools
} // namespace Tools
