#pragma once

#include <string>

#include "plugin/transfer/TransferOutcome.h"

namespace corvane {

// How one download ended; a command turns it into the words it pushes.
struct DownloadEnd
{
    bool completed = false;
    // The user or the script stopped it.
    bool cancelled = false;
    // The network check saw no network before the transfer ended.
    bool networkLost = false;
    // The last attempt went through a proxy.
    bool viaProxy = false;
    TransferOutcome outcome;
    // The address of the last attempt, when the download had others to try.
    std::wstring url;
    // A body kept in memory, once complete, and the Content-Type of its answer.
    std::string body;
    std::string contentType;
};

} // namespace corvane
