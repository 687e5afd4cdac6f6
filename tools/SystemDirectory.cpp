#include "tools/SystemTools.h"

#include <vector>

// Apart from the other system queries: the network check needs it, and the plug-in links
// nothing else of them.
namespace Tools {
namespace SystemTools {

std::wstring GetSystemDirectoryPath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    UINT length = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    if (length >= buffer.size()) {
        buffer.resize(length);
        length = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    }
    if (length == 0 || length >= buffer.size())
        return std::wstring();
    return std::wstring(buffer.data(), length);
}

} // namespace SystemTools
} // namespace Tools
