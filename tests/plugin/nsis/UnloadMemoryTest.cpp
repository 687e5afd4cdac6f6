// What loading and unloading the built plug-in leaves on the process's heaps: NSIS loads and
// unloads it around every command, so whatever one load keeps is kept again by every call.
#include <windows.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// The plug-in's path under wine, which maps drive Z: to the Linux root.
std::wstring PluginPath()
{
    const char* path = std::getenv("CORVANE_DLL");
    if (!path)
        return std::wstring();
    std::wstring windowsPath = L"Z:";
    for (const char* c = path; *c; ++c)
        windowsPath += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return windowsPath;
}

// The bytes in use on every heap of the process.
unsigned long long HeapBytesInUse()
{
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    unsigned long long inUse = 0;
    for (DWORD i = 0; i < count && i < 256; ++i) {
        PROCESS_HEAP_ENTRY entry = {};
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                inUse += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return inUse;
}

bool LoadAndUnload(const std::wstring& path)
{
    const HMODULE module = LoadLibraryW(path.c_str());
    return module && FreeLibrary(module);
}

TEST(UnloadMemoryTest, EachLoadGivesItsHeapMemoryBack)
{
    const std::wstring path = PluginPath();
    ASSERT_FALSE(path.empty()) << "CORVANE_DLL names no plug-in";
    // The first loads bring in the system libraries the plug-in uses, which stay.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(LoadAndUnload(path)) << "error " << GetLastError();
    const unsigned long long before = HeapBytesInUse();
    const int cycles = 10;
    for (int i = 0; i < cycles; ++i)
        ASSERT_TRUE(LoadAndUnload(path)) << "error " << GetLastError();
    const long long perLoad =
        (static_cast<long long>(HeapBytesInUse()) - static_cast<long long>(before)) / cycles;
    // A reserve kept by a load is tens of KiB (the C++ runtime's alone: 19 KiB on x86, 74 on x64);
    // the system's own bookkeeping of a load is about 1 KiB.
    EXPECT_LT(perLoad, 4096) << "bytes a load leaves on the heaps";
}

} // namespace
