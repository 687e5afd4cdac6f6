#pragma once

#include <windows.h>

#include <string>

namespace corvane {

namespace Window {

// String `id` of this library's string table; empty when there is none.
std::wstring LoadResourceString(UINT id);

} // namespace Window

} // namespace corvane
