#pragma once

#include <windows.h>

#include <string>

namespace corvane {

// Small text helpers of the plug-in, on Windows' own functions (the utility library's brings the
// C++ locale machinery with it, about 500 KB in the DLL).

// Decimal digits of a number (the C runtime's formatting brings 10 KB of floating-point code).
std::wstring NumberText(unsigned long long number);

// Equal when upper-cased the way the file system compares names.
bool EqualsNoCase(const std::wstring& first, const std::wstring& second);

// Conversions with the system's ANSI code page, as ANSI installers write their strings.
std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);

// The address without the "user:password@" of its authority, for every text that shows or
// pushes it. The authority runs from after "scheme://" (or the start, as libcurl takes an
// address without a scheme) to the first "/", "?" or "#"; everything up to its last "@" goes.
std::wstring WithoutUserInfo(const std::wstring& address);

// A window's text; empty for a null window.
std::wstring WindowText(HWND window);

} // namespace corvane
