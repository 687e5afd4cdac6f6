#pragma once

#include <windows.h>

namespace corvane {
namespace test {

// Wine's ntdll exports its version; Windows' does not. Used only where wine is known to
// answer differently from Windows.
inline bool RunningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace test
} // namespace corvane
