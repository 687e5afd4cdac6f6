#pragma once

#include <windows.h>

namespace corvane {

// The two windows of the exports, each run modally over `owner` (null allowed).

// 1 when the file was downloaded completely, 0 otherwise.
int RunProgressDialog(const wchar_t* url, const wchar_t* path, HWND owner);
// 1 for "Try Again", 0 for "Cancel", closing, or a window that could not be shown.
int RunErrorDialog(HWND owner);

// The progress bar is a common control; the host may not have registered its class.
void RegisterProgressBarClass();

} // namespace corvane
