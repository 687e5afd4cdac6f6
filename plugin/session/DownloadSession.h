#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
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
    // The download that most recently advanced (0-based), and how many there are.
    std::size_t index = 0;
    std::size_t count = 0;
    std::wstring url;
    std::wstring path;
    // Bytes over all downloads.
    std::uint64_t received = 0;
    // Over all downloads; 0 while the size of any is unknown.
    std::int64_t total = 0;
    std::size_t filesDone = 0;
    // How much of the downloads is done, 0 to 1000, each counting alike: for a bar while the total is
    // unknown.
    unsigned permille = 0;
};

// The downloads of one command (to files, or with a text limit into memory), up to the options'
// `parallel` at once, on threads of their own that wait for the transfer library's one worker; the
// first that does not complete ends the session and stops the others, whose partial files go. When
// the session's thread ends, its other threads and the transfer library's have ended too.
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
    // Stops the downloads under way, deletes their partial files and starts no further one.
    void Cancel();

    SessionProgress GetProgress() const;
    // How the first download that did not complete ended, or that all did; valid after the end.
    SessionResult GetResult() const;

private:
    // A download under way, and the bytes it had when the progress was last read.
    struct Running
    {
        boost::shared_ptr<IDownload> download;
        mutable std::uint64_t seen;
    };

    void Run();
    // Runs downloads one after the other until none is left or the session stops.
    void RunLane();
    // The next download to run, registered as under way; null when none is to start.
    boost::shared_ptr<IDownload> TakeNext(std::size_t& index);
    void Finish(std::size_t index, const DownloadEnd& end);
    // The download the progress names: the one under way that advanced since the last reading.
    void FollowAdvance() const;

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
    // Set by the first download that does not complete: nothing more starts.
    bool failed;
    std::size_t next;
    std::map<std::size_t, Running> running;
    std::size_t filesDone;
    std::uint64_t doneBytes;
    // Each download's size, -1 while unknown.
    mutable std::vector<std::int64_t> sizes;
    mutable std::size_t shown;
    SessionResult result;
    // The end of the download that completed last: a kept answer travels in it.
    DownloadEnd lastCompleted;
};

} // namespace corvane
