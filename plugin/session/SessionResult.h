#pragma once

#include <string>

#include "plugin/transfer/DownloadEnd.h"

namespace corvane {

// How the downloads of one command ended: the end of the last one that ran.
struct SessionResult
{
    // No thread could be started, so nothing ran.
    bool notStarted = false;
    DownloadEnd end;
    // The address of the download that did not complete, when the command had several.
    std::wstring failedUrl;
};

} // namespace corvane
