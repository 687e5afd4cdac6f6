#pragma once

#include "hftp/IDataAccessor.h"
#include "hftp/IDownloadStatus.h"

#include <cstdint>

namespace hftp {

// Implemented by a client to hear about one transfer. All calls for one service come one
// at a time on that service's worker thread.
class IObserver
{
public:
    virtual ~IObserver() {}

    // One event; both views show the same record. Answering false to a data block stops
    // the transfer with no further event; the answer to a terminal event is ignored.
    virtual bool OnEvent(IDataAccessor* data, IDownloadStatus* status) = 0;
    // Once per response header line, before any body data of that response. Answering
    // false stops the transfer with no further event.
    virtual bool OnHeader(IDownloadStatus* status) { return true; }
    // Receive limit in bytes per second, asked before every data block.
    virtual std::uint32_t GetMaxReceiveSpeed() { return 0xFFFFFFFFu; }
    virtual std::uint32_t GetReservedValue() { return 0xFFFFFFFFu; }
};

} // namespace hftp
