/*
 * Handles Windows-style paths as strings only, without touching the file system, and accepts both
 * slash and backslash as separators. Private helpers recognise drive, UNC and long-path roots, and
 * the public functions split, join, normalise and convert paths on top of them. MakeValidPath
 * copies the root that RootLength measures and rebuilds every later component with
 * FinishComponent. That component step reuses the character and device-name rules from FileNames.
 * Detail::GetPosAfterDriveName holds the only throw in this file.
 */
#include "tools/FilePaths.h"

#include "tools/FileNames.h"
#include "tools/StringTools.h"

#include <cwctype>

namespace Tools {
namespace FileTools {

const wchar_t LongPathPrefix[] = L"\\\\?\\";
const wchar_t LongUncPrefix[] = L"\\\\?\\UNC\\";
const wchar_t UncPrefix[] = L"\\\\";
const wchar_t VolumePrefix[] = L"\\\\.\\";
const wchar_t ParentDirectoryName[] = L"..";
const wchar_t CurrentDirectoryName[] = L".";

namespace {

const wchar_t Slashes[] = L"\\/";

bool IsLetter(wchar_t c)
{
    // iswalpha depends on the current C locale, so letters beyond A to Z may also count as drive
    // letters.
    return std::iswalpha(static_cast<wint_t>(c)) != 0;
}

bool HasDriveName(const std::wstring& path)
{
    return path.size() >= 2 && IsLetter(path[0]) && path[1] == L':';
}

// C:\ or C:/ : a drive and its root directory.
bool IsDriveRooted(const std::wstring& path)
{
    return HasDriveName(path) && path.size() >= 3 && IsSlash(path[2]);
}

// The last separator that has something after it.
std::wstring::size_type LastInnerSlash(const std::wstring& path)
{
    // Only the final separator is considered: for "a\b\" the result is npos, not the position of
    // the inner backslash.
    const std::wstring::size_type slash = path.find_last_of(Slashes);
    if (slash == std::wstring::npos || slash + 1 == path.size())
        return std::wstring::npos;
    return slash;
}

bool HasDotComponent(const std::wstring& path)
{
    std::wstring::size_type start = 0;
    // Using <= also examines the empty component after a trailing slash; "C:\a\..\b" returns true
    // at "..", while "C:\a.b" returns false.
    while (start <= path.size()) {
        std::wstring::size_type end = path.find_first_of(Slashes, start);
        if (end == std::wstring::npos)
            end = path.size();
        const std::wstring component = path.substr(start, end - start);
        if (component == CurrentDirectoryName || component == ParentDirectoryName)
            return true;
        start = end + 1;
    }
    return false;
}

// This is the prefix that MakeValidPath copies unchanged. The long UNC prefix gives 8 and matches
// in any case; "\\?\C:" gives 6; "\\" gives 2; "\" gives 1; "C:" gives 2.
unsigned RootLength(const std::wstring& path)
{
    if (StringTools::StartsWithNoCase(path, LongUncPrefix))
        return sizeof(LongUncPrefix) / sizeof(wchar_t) - 1;
    if (StringTools::StartsWith(path, LongPathPrefix))
        return Detail::GetPosAfterDriveName(path, 4);
    if (StringTools::StartsWith(path, UncPrefix))
        return 2;
    if (StringTools::StartsWith(path, L"\\"))
        return 1;
    // A leading "/" gets length 0, so the loop in MakeValidPath turns it into "\" and "/a" becomes
    // "\a".
    if (StringTools::StartsWith(path, L"/") || StringTools::StartsWith(path, CurrentDirectoryName))
        return 0;
    if (path.size() < 2 || path[1] != L':')
        return 0;
    // Reached only when the second character is a colon, so "1:x" throws because '1' is not a
    // letter.
    return Detail::GetPosAfterDriveName(path, 0);
}

// A reserved name becomes "-" as a whole component. Components of at most one character and ".."
// are kept as they are. Otherwise a final space or dot becomes '-', so "dir." becomes "dir-".
std::wstring FinishComponent(std::wstring component)
{
    StringTools::Trim(component);
    if (IsReservedDeviceName(component))
        return L"-";
    if (component.size() <= 1 || component == ParentDirectoryName)
        return component;
    if (!IsLegalLastChar(component[component.size() - 1]))
        component[component.size() - 1] = L'-';
    return component;
}

} // namespace

bool IsSlash(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

std::wstring GetFileName(const std::wstring& path)
{
    const std::wstring::size_type slash = LastInnerSlash(path);
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring GetDirectoryName(const std::wstring& path)
{
    const std::wstring::size_type slash = LastInnerSlash(path);
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring GetFileNameWithoutExt(const std::wstring& path)
{
    const std::wstring name = GetFileName(path);
    // "archive.tar.gz" gives "archive.tar" here and "gz" below; ".profile" gives "" here and
    // "profile" below.
    const std::wstring::size_type dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring GetExtension(const std::wstring& path)
{
    const std::wstring name = GetFileName(path);
    const std::wstring::size_type dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

std::wstring CombinePath(const std::wstring& first, const std::wstring& second)
{
    if (second.empty())
        return first;
    // Leading separators of the second part are dropped, so "\x" cannot make the result rooted. An
    // all-slash second part leaves an empty tail, and ("C:\a", "\\") gives "C:\a\".
    const std::wstring::size_type start = second.find_first_not_of(Slashes);
    const std::wstring tail = start == std::wstring::npos ? std::wstring() : second.substr(start);
    if (first.empty())
        return tail;
    if (IsSlash(first[first.size() - 1]))
        return first + tail;
    return first + L"\\" + tail;
}

std::wstring GetRoot(const std::wstring& path)
{
    // UNC is tested first so that "\\server\share" yields two backslashes rather than "\";
    // long-prefix paths also start with two backslashes and get the same root.
    if (IsUncPath(path))
        return UncPrefix;
    if (HasDriveName(path))
        return path.substr(0, IsDriveRooted(path) ? 3 : 2);
    if (!path.empty() && IsSlash(path[0]))
        return L"\\";
    return std::wstring();
}

std::wstring GetParentDirectory(const std::wstring& path)
{
    const std::wstring::size_type slash = path.find_last_of(Slashes);
    // A path no longer than its root, such as "C:\", has no parent; "C:\a\b" gives "C:\a".
    if (slash == std::wstring::npos || path.size() <= GetRoot(path).size())
        return std::wstring();
    return path.substr(0, slash);
}

bool IsUncPath(const std::wstring& path)
{
    return StringTools::StartsWith(path, UncPrefix);
}

bool IsAbsolutePath(const std::wstring& path)
{
    return IsUncPath(path) || IsDriveRooted(path);
}

bool IsRelativePath(const std::wstring& path)
{
    // "C:a", a drive without a slash, is relative and not absolute.
    return !IsUncPath(path) && !IsDriveRooted(path) && !(!path.empty() && IsSlash(path[0]));
}

std::wstring NormalizeSlashes(const std::wstring& path)
{
    std::wstring result;
    result.reserve(path.size());
    for (wchar_t c : path) {
        // "a//b\\c" gives "a\b\c"; a leading double backslash also collapses to one.
        if (!IsSlash(c))
            result += c;
        else if (result.empty() || result[result.size() - 1] != L'\\')
            result += L'\\';
    }
    return result;
}

std::wstring NormalizeDirectoryPath(const std::wstring& path)
{
    std::wstring result = path;
    StringTools::ReplaceChar(result, L'/', L'\\');
    // "C:\" is kept, because it equals its root; "C:\dir\" becomes "C:\dir". Only one trailing
    // backslash is removed.
    if (!result.empty() && result[result.size() - 1] == L'\\' && result != GetRoot(result))
        result.erase(result.size() - 1);
    return result;
}

std::wstring ToLongPath(const std::wstring& path)
{
    // "C:/a//b" becomes "\\?\C:\a\b". Relative and UNC paths, paths that already carry the prefix,
    // and paths with dot components come back unchanged.
    if (!IsDriveRooted(path) || HasDotComponent(path))
        return path;
    return LongPathPrefix + NormalizeSlashes(path);
}

std::wstring FromLongPath(const std::wstring& path)
{
    // The size expression counts the prefix without its terminating zero, which is 8 characters;
    // "\\?\UNC\srv\s" becomes "\\srv\s".
    if (StringTools::StartsWithNoCase(path, LongUncPrefix))
        return UncPrefix + path.substr(sizeof(LongUncPrefix) / sizeof(wchar_t) - 1);
    if (StringTools::StartsWith(path, LongPathPrefix))
        return path.substr(sizeof(LongPathPrefix) / sizeof(wchar_t) - 1);
    return path;
}

std::wstring MakeValidPath(const std::wstring& path)
{
    const unsigned rootLength = RootLength(path);
    std::wstring result = path.substr(0, rootLength);
    std::wstring component;
    // Illegal characters become '-', and a backslash is appended only when the result does not
    // already end with one, so runs of separators collapse. For example, "C:\a<b\con\x." becomes
    // "C:\a-b\-\x-".
    for (std::wstring::size_type i = rootLength; i < path.size(); ++i) {
        const wchar_t c = path[i];
        if (!IsSlash(c)) {
            component += IsLegalFileNameChar(c) ? c : L'-';
            continue;
        }
        result += FinishComponent(component);
        component.clear();
        if (result.empty() || result[result.size() - 1] != L'\\')
            result += L'\\';
    }
    return result + FinishComponent(component);
}

std::wstring ShortenForDisplay(const std::wstring& text, unsigned width)
{
    if (text.size() <= width)
        return text;
    // Widths 0 to 2 give that many dots and nothing of the text.
    if (width < 3)
        return std::wstring(L"...").substr(0, width);
    // Width 10 on a 20-character text gives half 3, so the result is 3 + 3 + 3 = 9 characters; an
    // odd remainder makes the result one shorter than the width.
    const unsigned half = (width - 3) / 2;
    return text.substr(0, half) + L"..." + text.substr(text.size() - half);
}

namespace Detail {

unsigned GetPosAfterDriveName(const std::wstring& path, unsigned index)
{
    // index is compared with the size first, because the unsigned subtraction that follows would
    // wrap for an index past the end.
    if (index > path.size() || path.size() - index < 2 || !IsLetter(path[index]) || path[index + 1] != L':')
        TOOLS_THROW_EXCEPTION(FilePathNameError() << ErrorInfo::PathInfo(path), "FileTools");
    return index + 2;
}

} // namespace Detail

} // namespace FileTools
} // namespace Tools
