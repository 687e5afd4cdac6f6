#pragma once

#include <string>

namespace corvane {

// What one download fetches and where it puts it, exactly as the installer passed them.
struct DownloadRequest
{
    std::wstring url;
    std::wstring path;
};

} // namespace corvane
