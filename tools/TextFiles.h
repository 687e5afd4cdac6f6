#pragma once

#include "tools/FileToolsErrors.h"

#include <string>

namespace Tools {
namespace FileTools {

// How a text file's bytes encode its text; files carry no byte-order mark.
enum FileEncoding
{
    Utf8 = 0,
    Utf16 = 1,
    Ansi = 2
};

// Reads the whole file; the text stops at its first NUL. The output is changed only on
// success. Throws FileSystemError (with the error code and path) and EncodingError.
void ReadTxtFileToBuffer(const std::wstring& path, std::wstring& text, FileEncoding encoding);
// Replaces the file by the text. Throws InvalidParameter for an empty text, EncodingError
// (before the file is touched) and FileSystemError.
void WriteTxtFileFromBuffer(const std::wstring& path, const std::wstring& text, FileEncoding encoding);
// The ANSI form of the path's short form. Throws FileSystemError and EncodingError.
std::string ConvertUnicodePathToNarrowCString(const std::wstring& path);

} // namespace FileTools
} // namespace Tools
