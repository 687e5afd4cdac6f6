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
    // The last attempt went through a proxy.
    bool viaProxy = false;
    TransferOutcome outcome;
};

// The texts a command pushes stand in DownloadReason.cpp, so that a translation is one place;
// the details of refused arguments stand beside their checks.
extern const wchar_t* const ReasonOk;
extern const wchar_t* const ReasonCancelled;
extern const wchar_t* const ReasonFailed;
extern const wchar_t* const ReasonNoWindow;
extern const wchar_t* const ReasonNoThread;
// Followed by what is wrong.
extern const wchar_t* const ReasonBadArguments;
extern const wchar_t* const ReasonBadBanner;

std::wstring DescribeDownloadEnd(const DownloadEnd& end);
