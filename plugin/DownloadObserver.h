#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include "hftp/IObserver.h"

class ProgressDialog;

// Writes one download's body to the target file, shows its progress in the progress dialog and
// records how the transfer ended. Called on the transfer's worker thread; the flags are read by
// the download driver's thread.
class DownloadObserver : public hftp::IObserver
{
public:
    // The dialog may be null or have no window; progress then goes nowhere.
    DownloadObserver(const std::wstring& path, ProgressDialog* dialog);
    // Closes the file if it is still open; never deletes it.
    ~DownloadObserver() override;

    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override;

    // Set once the whole body is at the path.
    bool IsCompleted() const { return completed; }
    // Set once the transfer failed; the path then holds no file of this download.
    bool IsFailed() const { return failed; }
    // Waits up to `milliseconds` for either flag; true when one is set.
    bool WaitForOutcome(unsigned milliseconds);

private:
    // Blocks are gathered and written in pieces of about this size: one write per block would
    // cost a system call round trip each.
    static constexpr std::size_t PieceSize = 1024 * 1024;

    bool OnData(const hftp::IDataAccessor& data);
    bool OnCompleted();
    // Closes and deletes the file and announces the failure; answers false.
    bool Abandon();
    bool IsOpen() const;
    bool OpenFile();
    // Writes what has been gathered; false when the file did not take all of it.
    bool Flush();
    void CloseFile();
    void ShowProgress(std::int64_t totalSize);
    // Sets a flag after the file has reached its final state, and wakes the waiting driver.
    void Announce(std::atomic<bool>& outcome);

    HANDLE file;
    // Sum of the blocks taken, gathered ones included.
    std::uint64_t bytesWritten;
    // Blocks taken but not yet written.
    std::vector<char> pending;
    const std::wstring path;
    ProgressDialog* const dialog;
    std::atomic<bool> completed;
    std::atomic<bool> failed;
    // The percentage the window was last told about.
    std::int32_t shownPercent;
    boost::mutex outcomeMutex;
    boost::condition_variable outcomeSet;
};
