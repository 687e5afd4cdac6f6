#pragma once

#include <string>

#include "plugin/session/SessionResult.h"
#include "plugin/transfer/DownloadEnd.h"

namespace corvane {

// The texts a command pushes stand in DownloadReason.cpp, so that a translation is one place;
// the details of refused arguments stand beside their checks.
extern const wchar_t* const ReasonOk;
extern const wchar_t* const ReasonCancelled;
extern const wchar_t* const ReasonFailed;
extern const wchar_t* const ReasonNoWindow;
// Followed by what is wrong.
extern const wchar_t* const ReasonBadArguments;
extern const wchar_t* const ReasonBadBanner;
// Get: an answer longer than the installer's strings, or one that holds a NUL.
extern const wchar_t* const ReasonTooLarge;
extern const wchar_t* const ReasonNotText;

// How a download ended, in the words a command pushes: "OK" or a short reason.
std::wstring DescribeDownloadEnd(const DownloadEnd& end);
// The words of a command's whole result: a failure names its address when it has one.
std::wstring DescribeSessionResult(const SessionResult& result);

} // namespace corvane
