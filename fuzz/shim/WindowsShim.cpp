// Native stand-ins for the Windows functions that fuzz/shim/windows.h declares.
#include "windows.h"

#include <cwctype>

#include "plugin/files/WholeFile.h"

namespace {

int Length(LPCWCH text, int size)
{
    if (size >= 0)
        return size;
    int length = 0;
    while (text[length])
        ++length;
    return length;
}

} // namespace

DWORD CharLowerBuffW(LPWSTR text, DWORD length)
{
    for (DWORD i = 0; i < length; ++i)
        text[i] = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i])));
    return length;
}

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
    if (size <= length)
        return length + 1;
    for (DWORD i = 0; i <= length; ++i)
        full[i] = path[i];
    return length;
}

int MultiByteToWideChar(UINT, DWORD, LPCCH text, int size, LPWSTR wide, int wideSize)
{
    if (size < 0)
        return 0;
    if (wideSize == 0)
        return size;
    int i = 0;
    for (; i < size && i < wideSize; ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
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
