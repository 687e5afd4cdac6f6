/*
 * Converts text between wide strings and narrow UTF-8 or ANSI text. On Windows each direction
 * calls the platform conversion twice: once to learn the needed size, then to fill a buffer of
 * that size. Elsewhere both code pages go through the same UTF-8 codec, and errno tells an unknown
 * code page (EINVAL) apart from undecodable content (EILSEQ). The four named wrappers only fix the
 * code page.
 */
#include "tools/StringTools.h"

#ifdef _WIN32
#include <windows.h>
#include <vector>
#else
#include <cerrno>
#include "tools/detail/Utf8Codec.h"
#endif

namespace Tools {
namespace StringTools {

namespace {

#ifdef _WIN32
// UTF-8 is converted strictly: the platform would otherwise put U+FFFD in place of bad
// input and report success. Other code pages accept no flags but 0.
DWORD ToNarrowFlags(unsigned int codePage)
{
    return codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;
}

DWORD ToWideFlags(unsigned int codePage)
{
    return codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
}
#else
bool IsKnownCodePage(unsigned int codePage)
{
    // Any other value fails here, before any conversion is tried.
    if (codePage == Utf8CodePage || codePage == AnsiCodePage)
        return true;
    errno = EINVAL;
    return false;
}
#endif

} // namespace

#ifdef _WIN32
bool WideToNarrow(const std::wstring& in, std::string& out, unsigned int codePage)
{
    const DWORD flags = ToNarrowFlags(codePage);
    // A length of -1 makes the call stop at the first NUL and count the terminator in its result,
    // so size includes it; a size of 0 means the input was rejected, such as an invalid character
    // under the strict UTF-8 flag.
    const int size = WideCharToMultiByte(codePage, flags, in.c_str(), -1, 0, 0, 0, 0);
    if (size == 0)
        return false;
    std::vector<char> buffer(size);
    if (WideCharToMultiByte(codePage, flags, in.c_str(), -1, buffer.data(), size, 0, 0) == 0)
        return false;
    // Assigning from data() stops at the terminator the conversion wrote, so it is not copied; out
    // changes only after both calls have succeeded.
    out.assign(buffer.data());
    return true;
}

bool NarrowToWide(const std::string& in, std::wstring& out, unsigned int codePage)
{
    const DWORD flags = ToWideFlags(codePage);
    const int size = MultiByteToWideChar(codePage, flags, in.c_str(), -1, 0, 0);
    if (size == 0)
        return false;
    std::vector<wchar_t> buffer(size);
    if (MultiByteToWideChar(codePage, flags, in.c_str(), -1, buffer.data(), size) == 0)
        return false;
    out.assign(buffer.data());
    return true;
}
#else
// Natively both code pages are UTF-8 and wide text is UTF-32.
bool WideToNarrow(const std::wstring& in, std::string& out, unsigned int codePage)
{
    if (!IsKnownCodePage(codePage))
        return false;
    // Building a copy from c_str() cuts the input at its first NUL, as the length of -1 does in
    // the Windows branch.
    if (detail::EncodeUtf8(std::wstring(in.c_str()), out))
        return true;
    errno = EILSEQ;
    return false;
}

bool NarrowToWide(const std::string& in, std::wstring& out, unsigned int codePage)
{
    if (!IsKnownCodePage(codePage))
        return false;
    if (detail::DecodeUtf8(std::string(in.c_str()), out))
        return true;
    errno = EILSEQ;
    return false;
}
#endif

bool WideToUtf8(const std::wstring& in, std::string& out)
{
    return WideToNarrow(in, out, Utf8CodePage);
}

bool Utf8ToWide(const std::string& in, std::wstring& out)
{
    return NarrowToWide(in, out, Utf8CodePage);
}

bool WideToAnsi(const std::wstring& in, std::string& out)
{
    return WideToNarrow(in, out, AnsiCodePage);
}

bool AnsiToWide(const std::string& in, std::wstring& out)
{
    return NarrowToWide(in, out, AnsiCodePage);
}

} // namespace StringTools
} // namespace Tools
