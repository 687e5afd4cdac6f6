#pragma once

#include <boost/optional.hpp>
#include <curl/curl.h>

namespace corvane {

// What the transfer library and the target file said about how one download ended.
struct TransferOutcome
{
    // The terminal event; -1 while none has come.
    int eventCode = -1;
    // Status of the last status line; 0 before any.
    int httpCode = 0;
    boost::optional<CURLcode> curlCode;
    // The system's error number of the connection's last failure; 0 when none.
    long osError = 0;
    // The target file could not be made or did not take the body.
    bool writeFailed = false;
    // The write failed because the disk is full.
    bool diskFull = false;
    // The whole body came, but its digest is not the one asked for.
    bool checksumMismatch = false;
    // The body was longer than the memory it was to be kept in.
    bool tooLarge = false;
};

} // namespace corvane
