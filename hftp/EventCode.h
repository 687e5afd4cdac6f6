#pragma once

namespace hftp {

// The numbered events of a transfer. 0 is a data block (and the code of every header
// notification); 1, 2, 3 and 5 to 11 are terminal; 4 never reaches an observer.
enum EventCode
{
    DataReceived = 0,
    SizeKnown = 1,
    Completed = 2,
    Cancelled = 3,
    Stopped = 4,
    ConnectionFailed = 5,
    ProxyUnresolved = 6,
    AccessDenied = 7,
    InvalidAddress = 8,
    TransferBroken = 9,
    OtherError = 10,
    NotFound = 11
};

} // namespace hftp
