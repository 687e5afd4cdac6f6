#pragma once

#include <atomic>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include "plugin/ITransferObserver.h"
#include "plugin/ResponseHead.h"

class PartFile;

// One attempt at a command's download: appends the body to the part file when the answer
// continues it (206 from the byte the file ends at), or empties the file first when the answer
// is the whole body (200: the server ignored the range or the version changed). A failed
// attempt leaves the file as it stands, for the next one. Called on the transfer's worker thread.
class AttemptObserver : public ITransferObserver
{
public:
    // The part file must outlive every call of the transfer.
    explicit AttemptObserver(PartFile& part);

    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override;
    bool OnHeader(hftp::IDownloadStatus* status) override;

    bool IsCompleted() const override { return completed; }
    bool IsFailed() const override { return failed; }
    bool WaitForOutcome(unsigned milliseconds) override;
    void Interrupt() override;
    bool IsInterrupted() const override { return interrupted; }
    TransferOutcome GetOutcome() const override;

private:
    // Takes the body of a complete 2xx head, at the place it belongs; false when it cannot.
    bool Begin();
    bool OnData(const hftp::IDataAccessor& data);
    void OnCompleted();
    // Announces a failure; the transfer library's event, or `broken` when the answer did not fit.
    void Fail(bool broken = false);
    void FailWriting();
    void Record(const hftp::IDownloadStatus& status);
    void Announce(std::atomic<bool>& flag);

    PartFile& part;
    ResponseHead head;
    std::atomic<bool> completed;
    std::atomic<bool> failed;
    std::atomic<bool> interrupted;
    // Written before the flag that ends the wait, under outcomeMutex.
    TransferOutcome outcome;
    mutable boost::mutex outcomeMutex;
    boost::condition_variable outcomeSet;
};
