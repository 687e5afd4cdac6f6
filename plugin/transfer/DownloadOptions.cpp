/*
 * Gives a Download command its starting options and turns options into request header lines, split
 * by where they may be sent.
 */
#include "plugin/transfer/DownloadOptions.h"

#include "Version.h"

namespace corvane {

DownloadOptions CommandDefaults()
{
    DownloadOptions options;
    options.proxyUse = ProxyUse::System;
    options.connectSeconds = 30;
    options.retries = 3;
    options.parallel = 4;
    options.userAgent = L"Corvane/" CORVANE_WIDE_VERSION;
    return options;
}

hftp::HeaderLines RequestLines(const DownloadOptions& options)
{
    hftp::HeaderLines lines;
    if (!options.userAgent.empty())
        lines.everyHop.push_back(L"User-Agent: " + options.userAgent);
    if (!options.referer.empty())
        lines.everyHop.push_back(L"Referer: " + options.referer);
    // User-Agent, Referer and the attempt's own lines go to every hop, in that order; the script's
    // headers go only to their origin.
    lines.everyHop.insert(lines.everyHop.end(), options.attemptLines.begin(), options.attemptLines.end());
    lines.originOnly = options.headers;
    return lines;
}

} // namespace corvane
