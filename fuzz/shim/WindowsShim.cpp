// Native stand-ins for the Windows functions that fuzz/shim/windows.h declares.
#include "windows.h"

#include <cstddef>
#include <cwctype>
#include <string>

#include "plugin/files/WholeFile.h"

namespace {

// A negative size means the text ends at its first zero unit, which is counted up to; a size of
// zero or more is returned as given. For example, -1 with L"ab" gives 2.
int Length(LPCWCH text, int size)
{
    if (size >= 0)
        return size;
    int length = 0;
    while (text[length])
        ++length;
    return length;
}

// UTF-8 as Windows reads it without MB_ERR_INVALID_CHARS: UTF-16 units, U+FFFD for each byte that
// starts no character; every other code page as Latin-1 (one character a byte).
std::u16string ToUnits(UINT codePage, const unsigned char* text, int size)
{
    // The smallest code point each sequence length may encode, so an overlong form such as E0 80
    // 80, which decodes to 0 (below 0x800), is refused. Index 0 is never reached, because a length
    // of 0 is never whole.
    static const char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    std::u16string units;
    for (int i = 0; i < size;) {
        const unsigned char lead = text[i];
        int length = 0;
        // A length of 0 is left for continuation bytes, C0, C1 and F5 to FF, so each of these
        // becomes one U+FFFD below.
        if (codePage != CP_UTF8 || lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead < 0xE0)
            length = 2;
        else if (lead >= 0xE0 && lead < 0xF0)
            length = 3;
        else if (lead >= 0xF0 && lead < 0xF5)
            length = 4;
        // Keeps the lead byte's payload bits. For length 2 the mask is 0x7F >> 2 = 0x1F, so C3
        // gives 3, and with A9 the result is 3 << 6 | 0x29 = 0xE9.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool whole = length > 0 && i + length <= size;
        for (int k = 1; whole && k < length; ++k) {
            whole = (text[i + k] & 0xC0) == 0x80;
            code = code << 6 | (text[i + k] & 0x3F);
        }
        // Only the lead byte is used up on a failure; the bytes after it are read again as starts
        // of their own. A lone E2 82 at the end therefore gives two U+FFFD.
        if (!whole || code < Least[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
            units.push_back(u'\xFFFD');
            ++i;
            continue;
        }
        // Code points above the BMP become a surrogate pair. For U+1F600, 0xF600 >> 10 = 0x3D
        // gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
        if (code >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return units;
}

} // namespace

DWORD CharLowerBuffW(LPWSTR text, DWORD length)
{
    for (DWORD i = 0; i < length; ++i)
        text[i] = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i])));
    return length;
}

// Compares unit by unit as wint_t values, upper-casing both first when ignoreCase is set. Over a
// common prefix the shorter text sorts first, so "ab" is less than "abc".
int CompareStringOrdinal(LPCWCH first, int firstLength, LPCWCH second, int secondLength, BOOL ignoreCase)
{
    firstLength = Length(first, firstLength);
    secondLength = Length(second, secondLength);
    for (int i = 0; i < firstLength && i < secondLength; ++i) {
        wint_t a = static_cast<wint_t>(first[i]);
        wint_t b = static_cast<wint_t>(second[i]);
        if (ignoreCase) {
            a = std::towupper(a);
            b = std::towupper(b);
        }
        if (a != b)
            return a < b ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    if (firstLength == secondLength)
        return CSTR_EQUAL;
    return firstLength < secondLength ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

DWORD GetFullPathNameW(LPCWCH path, DWORD size, LPWSTR full, LPWSTR* name)
{
    const DWORD length = static_cast<DWORD>(Length(path, -1));
    if (name)
        *name = nullptr;
    // When the buffer cannot hold the path and its null, nothing is written and the size needed
    // with the null is returned. For example, a 4-unit path with size 4 returns 5.
    if (size <= length)
        return length + 1;
    for (DWORD i = 0; i <= length; ++i)
        full[i] = path[i];
    return length;
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCCH text, int size, LPWSTR wide, int wideSize)
{
    if (size < 0)
        return 0;
    const std::u16string units = ToUnits(codePage, reinterpret_cast<const unsigned char*>(text), size);
    const int length = static_cast<int>(units.size());
    // A wideSize of 0 asks for the count of units needed. Otherwise as many units as fit are
    // written, and the number written is returned.
    if (wideSize == 0)
        return length;
    int i = 0;
    for (; i < length && i < wideSize; ++i)
        wide[i] = static_cast<wchar_t>(units[static_cast<std::size_t>(i)]);
    return i;
}

int WideCharToMultiByte(UINT, DWORD, LPCWCH text, int size, LPSTR narrow, int narrowSize, LPCCH, LPBOOL)
{
    if (size < 0)
        return 0;
    if (narrowSize == 0)
        return size;
    int i = 0;
    for (; i < size && i < narrowSize; ++i)
        narrow[i] = text[i] >= 0 && text[i] < 0x100 ? static_cast<char>(text[i]) : '?';
    return i;
}

int GetWindowTextLengthW(HWND)
{
    return 0;
}

int GetWindowTextW(HWND, LPWSTR text, int size)
{
    if (size > 0)
        *text = L'\0';
    return 0;
}

BOOL IsValidCodePage(UINT)
{
    return TRUE;
}

namespace corvane {

// There are no files here: every /POSTFILE reads as unreadable.
bool ReadWholeFile(const std::wstring&, std::string&)
{
    return false;
}

} // namespace corvane
