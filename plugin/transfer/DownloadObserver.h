#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <boost/thread/mutex.hpp>

#include "plugin/files/BodyWriter.h"
#include "plugin/transfer/IProgressSink.h"
#include "plugin/transfer/ITransferObserver.h"
#include "plugin/transfer/OutcomeLatch.h"

namespace corvane {

// Writes one download's body to the target file, tells its progress to a sink and
// records how the transfer ended. Called on the transfer's worker thread; the flags are read by
// the thread that waits in Transfer.
class DownloadObserver : public ITransferObserver
{
public:
    // Progress goes nowhere when `progress` is null.
    DownloadObserver(const std::wstring& path, IProgressSink* progress);
    // Closes the file if it is still open; never deletes it.
    ~DownloadObserver() override;

    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override;

    // Set once the whole body is at the path.
    bool IsCompleted() const override { return latch.IsCompleted(); }
    // Set once the transfer failed; the path then holds no file of this download.
    bool IsFailed() const override { return latch.IsFailed(); }
    // Waits up to `milliseconds` for either flag or an interruption; true when one is set.
    bool WaitForOutcome(unsigned milliseconds) override;
    // Ends every wait for the outcome at once, and every later one; the transfer goes on.
    void Interrupt() override;
    bool IsInterrupted() const override { return latch.IsInterrupted(); }

    // How the transfer ended; complete once either flag is set.
    TransferOutcome GetOutcome() const override;
    // Bytes taken so far, and the size of the whole resource (0 while unknown); read from any
    // thread while the transfer runs.
    std::uint64_t GetReceived() const { return received; }
    std::int64_t GetTotalSize() const { return totalSize; }

private:
    bool OnData(const hftp::IDataAccessor& data);
    bool OnCompleted();
    // Closes and deletes the file and announces the failure; answers false.
    bool Abandon();
    // The same, for a file that did not take what was written to it.
    bool AbandonUnwritable();
    void ShowProgress(std::int64_t totalSize);
    void Record(hftp::IDownloadStatus& status);
    // Announces a failure of the file itself.
    void AnnounceWriteFailure();

    BodyWriter file;
    // Sum of the blocks taken, gathered ones included.
    std::uint64_t bytesWritten;
    const std::wstring path;
    IProgressSink* const progress;
    // Set once the file has reached its final state.
    OutcomeLatch latch;
    std::atomic<std::uint64_t> received;
    std::atomic<std::int64_t> totalSize;
    // Written before the flag that ends the wait, under outcomeMutex.
    TransferOutcome outcome;
    // The percentage the sink last took.
    std::int32_t shownPercent;
    mutable boost::mutex outcomeMutex;
};

} // namespace corvane
