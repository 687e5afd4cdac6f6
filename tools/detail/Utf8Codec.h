#pragma once

#include <string>

namespace Tools {
namespace StringTools {
namespace detail {

// UTF-8 to and from wide text where wchar_t holds whole code points (UTF-32).
// Both validate: malformed or overlong UTF-8, surrogates and values past U+10FFFF fail.
bool EncodeUtf8(const std::wstring& in, std::string& out);
bool DecodeUtf8(const std::string& in, std::wstring& out);

} // namespace detail
} // namespace StringTools
} // namespace Tools
