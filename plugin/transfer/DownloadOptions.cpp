#include "plugin/transfer/DownloadOptions.h"

#include "Version.h"

namespace corvane {

DownloadOptions CommandDefaults()
{
    DownloadOptions options;
    options.proxyUse = ProxyUse::System;
    options.connectSeconds = 30;
    options.retries = 3;
    options.userAgent = L"Corvane/" CORVANE_WIDE_VERSION;
    return options;
}

std::vector<std::wstring> RequestLines(const DownloadOptions& options)
{
    std::vector<std::wstring> lines;
    if (!options.userAgent.empty())
        lines.push_back(L"User-Agent: " + options.userAgent);
    if (!options.referer.empty())
        lines.push_back(L"Referer: " + options.referer);
    lines.insert(lines.end(), options.headers.begin(), options.headers.end());
    return lines;
}

} // namespace corvane
