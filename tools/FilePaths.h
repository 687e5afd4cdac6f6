#pragma once

#include "tools/FileToolsErrors.h"

#include <string>

namespace Tools {
namespace FileTools {

// Path forms of the platform.
extern const wchar_t LongPathPrefix[]; // \\?\ .
extern const wchar_t LongUncPrefix[];  // \\?\UNC\ .
extern const wchar_t UncPrefix[];      // two backslashes
extern const wchar_t VolumePrefix[];   // \\.\ .
extern const wchar_t ParentDirectoryName[];
extern const wchar_t CurrentDirectoryName[];

bool IsSlash(wchar_t c);

// The part after / before the last slash or backslash. A path that ends with a slash
// has no last slash in this sense: its name is the whole path, its directory empty.
std::wstring GetFileName(const std::wstring& path);
std::wstring GetDirectoryName(const std::wstring& path);
// The file name up to / after its last dot.
std::wstring GetFileNameWithoutExt(const std::wstring& path);
std::wstring GetExtension(const std::wstring& path);

// first \ second, with exactly one separator between them.
std::wstring CombinePath(const std::wstring& first, const std::wstring& second);
// "C:" or "C:\", "\" for rooted paths, two backslashes for UNC paths, else empty.
std::wstring GetRoot(const std::wstring& path);
// The part before the last slash when the path is longer than its root, else empty.
std::wstring GetParentDirectory(const std::wstring& path);

bool IsUncPath(const std::wstring& path);
bool IsAbsolutePath(const std::wstring& path);
bool IsRelativePath(const std::wstring& path);

// Every run of slashes and backslashes becomes one backslash.
std::wstring NormalizeSlashes(const std::wstring& path);
// Slashes become backslashes; a final backslash goes unless the path is only its root.
std::wstring NormalizeDirectoryPath(const std::wstring& path);

// A drive path such as C:\dir gets the long-path prefix (and single backslashes); any
// other path, and one with "." or ".." components that only the platform may resolve,
// is returned unchanged.
std::wstring ToLongPath(const std::wstring& path);
// Removes the long-path prefix; the long UNC form becomes a plain UNC path.
std::wstring FromLongPath(const std::wstring& path);

// Every component made valid; the root (drive, UNC or long prefix) is kept as it is.
// Throws FilePathNameError for a malformed drive name.
std::wstring MakeValidPath(const std::wstring& path);

// A text longer than width keeps its first and last (width - 3) / 2 characters
// around "...".
std::wstring ShortenForDisplay(const std::wstring& text, unsigned width);

namespace Detail {

// The index just after the letter and colon that start at index; throws
// FilePathNameError (with the path) when there is none, also for an index past the end.
unsigned GetPosAfterDriveName(const std::wstring& path, unsigned index);

} // namespace Detail

} // namespace FileTools
} // namespace Tools
