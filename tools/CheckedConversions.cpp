#include "tools/StringTools.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

// The conversions that throw live apart from the plain ones: an error record pulls the C++
// library's streams and locales into whatever links it, and the plug-in needs only the plain ones.
namespace Tools {
namespace StringTools {

namespace {

unsigned long LastError()
{
#ifdef _WIN32
    return GetLastError();
#else
    return static_cast<unsigned long>(errno);
#endif
}

} // namespace

std::string ConvertToUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    std::string result;
    if (!WideToUtf8(text, result)) {
        const unsigned long error = LastError();
        TOOLS_THROW_EXCEPTION(Error() << ErrorInfo::ErrorCodeInfo(error)
                                      << ErrorInfo::ErrorCodeDescriptionInfo(
                                             "Error converting from tstring to std::string (utf16->utf8)"),
                              "StringTools");
    }
    return result;
}

std::wstring ConvertToUtf16(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    std::wstring result;
    if (!Utf8ToWide(text, result)) {
        const unsigned long error = LastError();
        TOOLS_THROW_EXCEPTION(Error() << ErrorInfo::ErrorCodeInfo(error)
                                      << ErrorInfo::ErrorCodeDescriptionInfo(
                                             "Error converting from std::string to tstring (utf8->utf16)"),
                              "StringTools");
    }
    return result;
}

} // namespace StringTools
} // namespace Tools
