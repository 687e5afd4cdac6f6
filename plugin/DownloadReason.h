#pragma once

#include <string>

#include "plugin/TransferOutcome.h"

// How a download ended, in the words a command pushes: "OK" or a short reason.
struct DownloadEnd
{
    bool completed = false;
    // The user or the script stopped it.
    bool cancelled = false;
    // The network check saw no network before the transfer ended.
    bool networkLost = false;
    TransferOutcome outcome;
};

extern const wchar_t* const ReasonOk;
extern const wchar_t* const ReasonCancelled;

std::wstring DescribeDownloadEnd(const DownloadEnd& end);
