#pragma once

#include "hftp/IObserver.h"
#include "plugin/transfer/TransferOutcome.h"

namespace corvane {

// An observer that Transfer waits on: it records how the transfer ended and can be
// told to stop waiting. The flags are set on the transfer's worker thread and read on the waiting one.
class ITransferObserver : public hftp::IObserver
{
public:
    virtual ~ITransferObserver() {}

    // Set once the whole body has been taken.
    virtual bool IsCompleted() const = 0;
    // Set once the transfer failed.
    virtual bool IsFailed() const = 0;
    // Waits up to `milliseconds` for either flag or an interruption; true when one is set.
    virtual bool WaitForOutcome(unsigned milliseconds) = 0;
    // Ends every wait for the outcome at once, and every later one; the transfer goes on.
    virtual void Interrupt() = 0;
    virtual bool IsInterrupted() const = 0;
    // How the transfer ended; complete once either flag is set.
    virtual TransferOutcome GetOutcome() const = 0;

    // libcurl's reads whole: the file gathers small ones itself and takes large ones as they are.
    std::uint32_t GetLargestBlock() override { return 0xFFFFFFFFu; }
};

} // namespace corvane
