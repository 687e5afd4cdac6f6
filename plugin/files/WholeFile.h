#pragma once

#include <string>

namespace corvane {

// Reads a whole file of the script's; false when it cannot be opened or read, or is larger
// than what memory can hold.
bool ReadWholeFile(const std::wstring& path, std::string& bytes);

} // namespace corvane
