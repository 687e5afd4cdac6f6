#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvane {

// Reads `text` as hex digits (any case) into bytes; false unless it holds exactly `length` bytes.
bool ReadHexDigest(const std::wstring& text, std::size_t length, std::vector<unsigned char>& bytes);

} // namespace corvane
