#include "plugin/ui/window/ResourceString.h"

#include "plugin/ui/window/Module.h"

namespace corvane {

namespace Window {

std::wstring LoadResourceString(UINT id)
{
    // With no buffer, LoadStringW hands out the resource's own text, which has no terminator.
    const wchar_t* text = nullptr;
    const int length = LoadStringW(GetModule().instance, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text)
        return std::wstring();
    return std::wstring(text, length);
}

} // namespace Window

} // namespace corvane
