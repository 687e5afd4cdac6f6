#pragma once

#include "hftp/IDataAccessor.h"
#include "hftp/IDownloadStatus.h"

#include <cstdint>

namespace hftp {

// Implemented by a client to hear about one transfer. All calls for one service come one
// at a time on that service's worker thread: a loner's own thread, or the one worker that all
// pooled services and server answers share.
//
// From inside a call a client may release this service or another one, create services and
// send server requests; IService says what each release waits for. It must not block for long
// nor wait for other transfers there: on the shared worker that holds up every pooled transfer
// and server answer, and never ends when what it waits for needs that worker.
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
    // Seconds each connection of the transfer may take, from the name lookup through the TLS
    // handshake and a proxy's tunnel to the request; 0 leaves it to the service's timeout.
    // Asked once, on the thread that creates the service, before the transfer starts.
    virtual long GetConnectTimeout() { return 0; }
    // The largest data block the observer takes in one event; asked once, like the connecting
    // bound. Blocks larger than 4096 bytes save an observer that writes them out whole the calls
    // and the copies of many small ones.
    virtual std::uint32_t GetLargestBlock() { return 4096; }
    virtual std::uint32_t GetReservedValue() { return 0xFFFFFFFFu; }
};

} // namespace hftp
