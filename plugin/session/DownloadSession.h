#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include "plugin/session/SessionResult.h"
#include "plugin/transfer/DownloadOptions.h"
#include "plugin/transfer/DownloadRequest.h"

namespace corvane {

class IDownload;

// Where a session stands, for a window or page to show.
struct SessionProgress
{
    // The download under way (0-based), and how many there are.
    std::size_t index = 0;
    std::size_t count = 0;
    std::wstring url;
    std::wstring path;
    std::uint64_t received = 0;
    // 0 while unknown.
    std::int64_t total = 0;
};

// The downloads of one command (to files, or with a text limit into memory), one after the other on a thread
// of their own; the first that does not complete ends the session. When the thread ends, the transfer
// library's threads have ended too.
class DownloadSession
{
public:
    DownloadSession(const std::vector<DownloadRequest>& requests, const DownloadOptions& options);
    // Cancels what still runs and waits for the thread.
    ~DownloadSession();

    // Starts the thread. Once the result is known and every transfer thread has ended, the thread
    // posts `endMessage` to `notify` (unless null). False when no thread could be started; the
    // session then ended at once.
    bool Start(HWND notify = nullptr, UINT endMessage = 0);
    // Waits up to `milliseconds` for the end; true once it has come, or when the session was
    // never started.
    bool WaitForEnd(unsigned milliseconds);
    // Stops the download under way, deletes its partial file and starts no further one.
    void Cancel();

    SessionProgress GetProgress() const;
    // How the first download that did not complete ended, or that all did; valid after the end.
    SessionResult GetResult() const;

private:
    void Run();
    void SetCurrent(std::size_t index, const boost::shared_ptr<IDownload>& download);

    const std::vector<DownloadRequest> requests;
    const DownloadOptions options;
    HWND notify;
    UINT endMessage;
    std::unique_ptr<boost::thread> thread;
    std::atomic<bool> cancelled;

    mutable boost::mutex mutex;
    boost::condition_variable endCame;
    bool started;
    bool ended;
    std::size_t currentIndex;
    boost::shared_ptr<IDownload> current;
    SessionResult result;
};

} // namespace corvane
