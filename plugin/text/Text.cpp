/*
 * Small text helpers: decimal formatting, ordinal case-insensitive comparison, conversion between
 * the ANSI code page and UTF-16, removal of the user name and password from an address, and
 * reading a window's caption.
 */
#include "plugin/text/Text.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace corvane {

std::wstring NumberText(unsigned long long number)
{
    wchar_t digits[24];
    // Digits are written backwards from the buffer's end, and the do-while makes 0 give "0". For
    // example, 305 is written as '5', '0', '3' from the right.
    wchar_t* first = digits + sizeof digits / sizeof *digits;
    do {
        *--first = static_cast<wchar_t>(L'0' + number % 10);
        number /= 10;
    } while (number);
    return std::wstring(first, digits + sizeof digits / sizeof *digits);
}

bool EqualsNoCase(const std::wstring& first, const std::wstring& second)
{
    return CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                                static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

std::wstring AnsiToWide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int size = static_cast<int>(text.size());
    // The first call measures the converted length, and the second converts into a buffer of
    // exactly that size.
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
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, &narrow[0], static_cast<int>(narrow.size()), nullptr,
                        nullptr);
    return narrow;
}

std::wstring WithoutUserInfo(const std::wstring& address)
{
    const std::wstring::size_type scheme = address.find(L"://");
    const std::wstring::size_type firstDelimiter = address.find_first_of(L"/?#");
    // A "://" in the path or the query is no scheme's.
    const std::wstring::size_type start =
        scheme != std::wstring::npos && firstDelimiter == scheme + 1 ? scheme + 3 : 0;
    const std::wstring::size_type end = std::min(address.find_first_of(L"/?#", start), address.size());
    const std::wstring::size_type at = address.find_last_of(L'@', end == 0 ? 0 : end - 1);
    if (at == std::wstring::npos || at < start || at >= end)
        return address;
    return address.substr(0, start) + address.substr(at + 1);
}

std::wstring WindowText(HWND window)
{
    if (!window)
        return std::wstring();
    // The extra character holds the terminating null, and the result stops at the first null.
    std::vector<wchar_t> text(GetWindowTextLengthW(window) + 1);
    GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

} // namespace corvane
