#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include "plugin/BodyWriter.h"
#include "plugin/ITransferObserver.h"

class ProgressDialog;

// Writes one download's body to the target file, shows its progress in the progress dialog and
// records how the transfer ended. Called on the transfer's worker thread; the flags are read by
// the download driver's thread.
class DownloadObserver : public ITransferObserver
{
public:
    // The dialog may be null or have no window; progress then goes nowhere.
    DownloadObserver(const std::wstring& path, ProgressDialog* dialog);
    // Closes the file if it is still open; never deletes it.
    ~DownloadObserver() override;

    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override;

    // Set once the whole body is at the path.
    bool IsCompleted() const override { return completed; }
    // Set once the transfer failed; the path then holds no file of this download.
    bool IsFailed() const override { return failed; }
    // Waits up to `milliseconds` for either flag or an interruption; true when one is set.
    bool WaitForOutcome(unsigned milliseconds) override;
    // Ends every wait for the outcome at once, and every later one; the transfer goes on.
    void Interrupt() override;
    bool IsInterrupted() const override { return interrupted; }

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
    // Sets a flag after the file has reached its final state, and wakes the waiting driver.
    void Announce(std::atomic<bool>& outcome);
    void Record(hftp::IDownloadStatus& status);
    // Announces a failure of the file itself.
    void AnnounceWriteFailure();

    BodyWriter file;
    // Sum of the blocks taken, gathered ones included.
    std::uint64_t bytesWritten;
    const std::wstring path;
    ProgressDialog* const dialog;
    std::atomic<bool> completed;
    std::atomic<bool> failed;
    std::atomic<bool> interrupted;
    std::atomic<std::uint64_t> received;
    std::atomic<std::int64_t> totalSize;
    // Written before the flag that ends the wait, under outcomeMutex.
    TransferOutcome outcome;
    // The percentage the window was last told about.
    std::int32_t shownPercent;
    mutable boost::mutex outcomeMutex;
    boost::condition_variable outcomeSet;
};
