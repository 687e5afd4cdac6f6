/*
 * Asks the system for locale strings, the browser's language list, the user's name and identifier,
 * well-known folders, the executable's location, GUID text, free file names and error messages.
 * Failures answer empty text rather than throwing. Buffers are either fixed in size (MAX_PATH, the
 * locale item length) or sized by a first call that only reports the needed length. The registry
 * key, process token and COM-allocated strings are released on every path out: holders close the
 * key and token when they leave scope, and the strings are freed explicitly after being copied.
 */
#include "tools/SystemTools.h"

#include "tools/FileSystem.h"
#include "tools/htl/Holders.h"

#include <boost/format.hpp>
#include <boost/lexical_cast.hpp>
#include <objbase.h>
#include <shlobj.h>
#include <vector>

namespace Tools {
namespace SystemTools {

namespace {

// Length of every locale item buffer, in characters; an item that does not fit makes
// GetLocaleInfoW fail, and the caller then answers empty.
const int LocaleItemLength = 85;

bool ReadLocaleItem(LCTYPE item, std::wstring& text)
{
    wchar_t buffer[LocaleItemLength] = {};
    if (!GetLocaleInfoW(GetSystemDefaultLCID(), item, buffer, LocaleItemLength))
        return false;
    text = buffer;
    return true;
}

// The drive and directory of a path, with the trailing separator.
std::wstring DriveAndDirectory(const std::wstring& path)
{
    // Example: "C:\dir\app.exe" gives "C:\dir\"; "C:app.exe" has no separator and falls through to
    // the drive test, giving "C:".
    const std::wstring::size_type slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        return path.substr(0, slash + 1);
    if (path.size() >= 2 && path[1] == L':')
        return path.substr(0, 2);
    return std::wstring();
}

std::wstring WithoutTrailingSlashes(const std::wstring& directory)
{
    const std::wstring::size_type last = directory.find_last_not_of(L"\\/");
    // Example: "C:\tmp\\" gives "C:\tmp"; a directory of only separators gives empty, and the
    // caller then adds no separator at all.
    return last == std::wstring::npos ? std::wstring() : directory.substr(0, last + 1);
}

} // namespace

std::wstring GetSystemLocaleCode()
{
    std::wstring language;
    std::wstring country;
    if (!ReadLocaleItem(LOCALE_SISO639LANGNAME, language) ||
        !ReadLocaleItem(LOCALE_SISO3166CTRYNAME, country))
        return std::wstring();
    return language + L"-" + country;
}

std::wstring GetSystemLocaleName()
{
    std::wstring language;
    std::wstring country;
    std::wstring codePage;
    if (!ReadLocaleItem(LOCALE_SENGLANGUAGE, language) || !ReadLocaleItem(LOCALE_SENGCOUNTRY, country) ||
        !ReadLocaleItem(LOCALE_IDEFAULTANSICODEPAGE, codePage))
        return std::wstring();
    return language + L"_" + country + L"." + codePage;
}

std::wstring GetBrowserAcceptLanguage()
{
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Internet Explorer\\International", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::wstring();
    // The holder closes the key on each of the returns below.
    const HTL::RegKeyHolder holder = HTL::RegKeyHold::Hold(key);
    // Only half the buffer is offered (its size counted in bytes), so the text always
    // ends in a zero: values of up to 129 characters fit, longer ones give empty.
    wchar_t buffer[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (RegQueryValueExW(key, L"AcceptLanguage", 0, 0, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
        return std::wstring();
    return buffer;
}

std::wstring GetCurrentUserName()
{
    wchar_t buffer[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!GetUserNameW(buffer, &size))
        return std::wstring();
    return buffer;
}

std::wstring GetUserRid()
{
    HANDLE token = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::wstring();
    const HTL::HandleHolder holder = HTL::KernelHandleHold::Hold(token);
    DWORD size = 0;
    // This call has no buffer and only reports the needed size; its failure is expected, so only
    // size is checked.
    GetTokenInformation(token, TokenUser, 0, 0, &size);
    if (size == 0)
        return std::wstring();
    std::vector<BYTE> record(size);
    if (!GetTokenInformation(token, TokenUser, record.data(), size, &size))
        return std::wstring();
    const PSID sid = reinterpret_cast<TOKEN_USER*>(record.data())->User.Sid;
    if (!IsValidSid(sid))
        return std::wstring();
    // The identifier's last sub-authority is read at index count - 1, so a count of zero returns
    // early instead of indexing before the first.
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    if (count == 0)
        return std::wstring();
    return boost::lexical_cast<std::wstring>(*GetSidSubAuthority(sid, count - 1));
}

std::wstring GetSpecialFolderPath(int folder)
{
    wchar_t buffer[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(0, buffer, folder, FALSE))
        return std::wstring();
    return buffer;
}

std::wstring GetDesktopDirectory()
{
    return GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY);
}

std::wstring GetTempDirectory()
{
    // A zero-sized request answers the length including the NUL; the second call answers it
    // without the NUL, so length >= size means the path grew between the two calls.
    const DWORD size = GetTempPathW(0, 0);
    if (size == 0)
        return std::wstring();
    std::vector<wchar_t> buffer(size);
    const DWORD length = GetTempPathW(size, buffer.data());
    if (length == 0 || length >= size)
        return std::wstring();
    return std::wstring(buffer.data(), length);
}

DWORD GetModulePath(std::wstring& path)
{
    // Module handle 0 selects the executable of the current process.
    return FileTools::Detail::ReadModuleFileName(0, path);
}

void GetModuleDirectory(std::wstring& directory)
{
    std::wstring path;
    // The returned error code is not checked; the directory is taken from whatever path holds
    // afterwards.
    GetModulePath(path);
    directory = DriveAndDirectory(path);
}

std::wstring CreateGuidString()
{
    GUID guid;
    if (FAILED(CoCreateGuid(&guid)))
        return std::wstring();
    LPOLESTR text = 0;
    // StringFromIID allocates the text with the COM task allocator, which is why it is freed with
    // CoTaskMemFree after being copied.
    if (FAILED(StringFromIID(guid, &text)) || !text)
        return std::wstring();
    const std::wstring result(text);
    CoTaskMemFree(text);
    return result;
}

std::wstring MakeUniqueFileName(const std::wstring& directory, const std::wstring& prefix)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    const std::wstring base = WithoutTrailingSlashes(directory);
    const std::wstring start = base.empty() ? std::wstring() : base + L"\\";
    // counter is a WORD, so after 0xFFFF it wraps to 0, and 65536 attempts try every value once.
    // Example: second 5 and millisecond 300 first try prefix followed by "5" and "12C", then
    // "12D".
    WORD counter = now.wMilliseconds;
    for (unsigned attempt = 0; attempt <= 0xFFFF; ++attempt, ++counter) {
        const std::wstring name =
            (boost::wformat(L"%s%s%X%X") % start % prefix % now.wSecond % counter).str();
        if (!FileTools::PathExists(name))
            return name;
    }
    return std::wstring();
}

std::wstring GetSystemErrorText(DWORD code)
{
    // Inserts are left as they are: there are no arguments to put into them.
    LPWSTR text = 0;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        0, code, 0x400, reinterpret_cast<LPWSTR>(&text), 0, 0);
    if (length == 0 || !text)
        return std::wstring();
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text; length excludes the NUL,
    // and the copy is made before LocalFree releases it.
    const std::wstring result(text, length);
    LocalFree(text);
    return result;
}

} // namespace SystemTools
} // namespace Tools
