/*
 * Case-insensitive, whitespace and replacement helpers on wide strings, most of which change the
 * string in place. Each character is folded on its own with towlower or towupper under the current
 * C locale. Comparisons use the runtime's case-insensitive functions on Windows and a hand-written
 * loop elsewhere, and replacing text is left to Boost string algorithms.
 */
#include "tools/StringTools.h"

#include <algorithm>
#include <boost/algorithm/string/replace.hpp>
#include <cwchar>
#include <cwctype>

namespace Tools {
namespace StringTools {

namespace {

const wchar_t IllegalFileNameChars[] = L"\\/:*?\"<>|";

bool IsSpace(wchar_t c)
{
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

bool SameNoCase(wchar_t a, wchar_t b)
{
    return std::towlower(static_cast<wint_t>(a)) == std::towlower(static_cast<wint_t>(b));
}

int CompareNoCaseN(const wchar_t* first, const wchar_t* second, std::size_t count)
{
#ifdef _WIN32
    return _wcsnicmp(first, second, count);
#else
    return wcsncasecmp(first, second, count);
#endif
}

} // namespace

void ToLower(std::wstring& text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

void ToUpper(std::wstring& text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

void TrimLeft(std::wstring& text)
{
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), IsSpace));
}

void TrimRight(std::wstring& text)
{
    // The reverse search stops at the last non-space; base() points one past it, so only the
    // trailing run is erased. For all-space text base() equals begin() and the string becomes
    // empty.
    text.erase(std::find_if_not(text.rbegin(), text.rend(), IsSpace).base(), text.end());
}

void Trim(std::wstring& text)
{
    TrimLeft(text);
    TrimRight(text);
}

void TrimLeft(std::wstring& text, wchar_t c)
{
    // When every character is c, find_first_not_of answers npos and erase(0, npos) empties the
    // string.
    text.erase(0, text.find_first_not_of(c));
}

void TrimRight(std::wstring& text, wchar_t c)
{
    const std::wstring::size_type last = text.find_last_not_of(c);
    // Example: "ab--" trimmed of '-' gives last 1, and erasing from 2 leaves "ab"; text made only
    // of c gives npos, so everything from 0 is erased.
    text.erase(last == std::wstring::npos ? 0 : last + 1);
}

void Trim(std::wstring& text, wchar_t c)
{
    TrimLeft(text, c);
    TrimRight(text, c);
}

void ReplaceAll(std::wstring& text, const std::wstring& search, const std::wstring& replacement,
                bool caseSensitive)
{
    if (search.empty())
        return;
    if (caseSensitive)
        boost::algorithm::replace_all(text, search, replacement);
    else
        boost::algorithm::ireplace_all(text, search, replacement);
}

void ReplaceChar(std::wstring& text, wchar_t from, wchar_t to)
{
    std::replace(text.begin(), text.end(), from, to);
}

void ReplaceIllegalFileNameChars(std::wstring& text, const std::wstring& replacement)
{
    std::wstring result;
    result.reserve(text.size());
    for (wchar_t c : text) {
        // wcschr also finds the array's terminating NUL, so without the explicit test every
        // embedded NUL would be replaced.
        if (c != L'\0' && std::wcschr(IllegalFileNameChars, c))
            result += replacement;
        else
            result += c;
    }
    // A new string is built because the replacement may be longer or shorter than one character;
    // swap then puts it in place in one step.
    text.swap(result);
}

int CompareNoCase(const std::wstring& first, const std::wstring& second)
{
#ifdef _WIN32
    return _wcsicmp(first.c_str(), second.c_str());
#else
    // Not wcscasecmp: it answers the difference of two 32-bit characters as an int, whose
    // sign is wrong when they lie far apart.
    const wchar_t* a = first.c_str();
    const wchar_t* b = second.c_str();
    // The terminators are compared too. When one string ends first, its NUL folds to 0, which is
    // below any other character, so the shorter one sorts first: "ab" against "ABc" meets 0 and
    // 'c' at index 2 and answers -1. Equal folded characters at a NUL mean both strings have
    // ended.
    for (;; ++a, ++b) {
        const wint_t lowerA = std::towlower(static_cast<wint_t>(*a));
        const wint_t lowerB = std::towlower(static_cast<wint_t>(*b));
        if (lowerA != lowerB)
            return lowerA < lowerB ? -1 : 1;
        if (*a == L'\0')
            return 0;
    }
#endif
}

bool EqualsNoCase(const std::wstring& first, const std::wstring& second)
{
    // Each character folds to exactly one character, so strings of different sizes cannot be equal
    // and need no comparison.
    return first.size() == second.size() && CompareNoCase(first, second) == 0;
}

std::wstring::size_type FindNoCase(const std::wstring& text, const std::wstring& search,
                                   std::wstring::size_type start)
{
    // start may equal size, so an empty search at the end answers size.
    if (start > text.size())
        return std::wstring::npos;
    // With an empty pattern std::search returns its first iterator, so an empty search answers
    // start itself, e.g. 3 for start 3; for any other pattern, end() means no match.
    const std::wstring::const_iterator found =
        std::search(text.begin() + start, text.end(), search.begin(), search.end(), SameNoCase);
    if (found == text.end() && !search.empty())
        return std::wstring::npos;
    return static_cast<std::wstring::size_type>(found - text.begin());
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix)
{
    // Only prefix.size() characters are compared. A shorter text reaches its NUL first and
    // differs, so "ab" does not start with "abc"; an empty prefix compares nothing and matches.
    return CompareNoCaseN(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace StringTools
} // namespace Tools
