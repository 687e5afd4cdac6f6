#pragma once

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include "plugin/DownloadOptions.h"
#include "plugin/DownloadReason.h"
#include "plugin/DownloadRequest.h"
#include "plugin/PartFile.h"

class AttemptObserver;

// One download of a command: attempts follow each other while the connection breaks or
// stalls, each asking for the rest of the same version of the body, until it is complete or
// `options.retries` attempts in a row have not made the file longer. The body is written beside
// the target under a temporary name and becomes the target only when complete and its digest is
// right; a download that does not complete leaves neither file.
class ResumingDownload
{
public:
    ResumingDownload(const DownloadRequest& request, const DownloadOptions& options);

    // Runs the attempts on the calling thread; the end of the last one, or why the complete body
    // did not become the target.
    DownloadEnd Run();
    // Stops the attempt under way or the pause before the next one, at once; from any thread.
    void Interrupt();

    // Where the file stands, and the size of the whole body (0 while unknown); from any thread.
    std::uint64_t GetReceived() const { return part.Size(); }
    std::int64_t GetTotalSize() const { return part.Total(); }

private:
    DownloadEnd Attempt();
    // The request lines that ask for the rest of the version the file holds.
    void AskForRest(std::vector<std::wstring>& headers) const;
    // Waits before the next attempt; false when interrupted.
    bool Pause(unsigned withoutProgress);
    DownloadEnd Commit(DownloadEnd end);
    bool IsInterrupted() const;

    const DownloadRequest request;
    const DownloadOptions options;
    PartFile part;

    mutable boost::mutex mutex;
    boost::condition_variable interruptCame;
    bool interrupted;
    boost::shared_ptr<AttemptObserver> attempt;
};

// Whether an attempt that ended so may be followed by another: breaks, stalls and failed
// connections, not answers, refusals, write failures or a cancel.
bool IsRetryable(const DownloadEnd& end);
