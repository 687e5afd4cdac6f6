#pragma once

#include <string>
#include <vector>

namespace corvane {

// What one download fetches and where it puts it, exactly as the installer passed them.
struct DownloadRequest
{
    std::wstring url;
    std::wstring path;
    // Other addresses of the same file, tried in order after `url`.
    std::vector<std::wstring> mirrors;
};

} // namespace corvane
