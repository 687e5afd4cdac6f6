/*
 * Case-blind comparison and conversions between the ANSI code page and UTF-16, all through Windows
 * calls.
 */
#include "plugin/Text.h"

#include <windows.h>

bool EqualsNoCase(const std::wstring& first, const std::wstring& second)
{
    // The comparison is ordinal with case ignored: no locale rules, and explicit lengths instead
    // of terminating zeros.
    return CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                                static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

std::wstring AnsiToWide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int size = static_cast<int>(text.size());
    // The first call, with no buffer, answers the length needed; the second fills the string made
    // that long.
    std::wstring wide(MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, &wide[0], static_cast<int>(wide.size()));
    return wide;
}

std::string WideToAnsi(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size = static_cast<int>(text.size());
    std::string narrow(WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, &narrow[0], static_cast<int>(narrow.size()),
                        nullptr, nullptr);
    return narrow;
}
