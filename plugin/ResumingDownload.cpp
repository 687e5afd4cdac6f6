/*
 * Runs transfers of one request into a PartFile until the body is complete, then commits it to the
 * target. Run loops on the caller's thread, while Interrupt may come from any other thread. The
 * two share the mutex-guarded flag and the current attempt's observer, and the condition variable
 * ends a pause early. IsRetryable decides whether a failed attempt may be followed by another.
 */
#include "plugin/ResumingDownload.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

#include "hftp/EventCode.h"
#include "plugin/AttemptObserver.h"
#include "plugin/DownloadDriver.h"
#include "plugin/Text.h"

namespace {

// The pause before the next attempt doubles with each attempt in a row that made no progress.
const unsigned FirstPauseMilliseconds = 250;
const unsigned LongestPauseMilliseconds = 2000;

// These are connection failures, timeouts, cut-short bodies and send or receive errors from
// libcurl; any other curl code ends the download.
const CURLcode RetryableCodes[] = {
    CURLE_COULDNT_CONNECT, CURLE_OPERATION_TIMEDOUT, CURLE_PARTIAL_FILE,
    CURLE_GOT_NOTHING,     CURLE_SEND_ERROR,         CURLE_RECV_ERROR,
};

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace

bool IsRetryable(const DownloadEnd& end)
{
    const TransferOutcome& outcome = end.outcome;
    if (end.completed || end.cancelled || end.networkLost || outcome.writeFailed || outcome.checksumMismatch ||
        outcome.httpCode >= 400)
        return false;
    // With no curl code the transfer library's own event decides, and only a broken transfer
    // counts.
    if (!outcome.curlCode)
        return outcome.eventCode == hftp::TransferBroken;
    for (CURLcode code : RetryableCodes)
        if (*outcome.curlCode == code)
            return true;
    return false;
}

ResumingDownload::ResumingDownload(const DownloadRequest& request, const DownloadOptions& options)
    : request(request),
      options(options),
      part(request.path, options.digestAlgorithm, options.digest),
      interrupted(false)
{
}

DownloadEnd ResumingDownload::Run()
{
    unsigned withoutProgress = 0;
    for (;;) {
        const std::uint64_t before = part.Size();
        DownloadEnd end = Attempt();
        if (end.completed)
            return Commit(end);
        // Progress means the part file grew during the attempt; e.g. with retries 3, three
        // attempts in a row that add no byte end the download, while any growth restarts the
        // count.
        withoutProgress = part.Size() > before ? 0 : withoutProgress + 1;
        if (!IsRetryable(end) || withoutProgress >= options.retries || !Pause(withoutProgress)) {
            part.Discard();
            // An interrupt that stopped the pause rather than an attempt still reports the end as
            // cancelled.
            end.cancelled = end.cancelled || IsInterrupted();
            return end;
        }
    }
}

void ResumingDownload::Interrupt()
{
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        interrupted = true;
        if (attempt)
            attempt->Interrupt();
    }
    interruptCame.notify_all();
}

DownloadEnd ResumingDownload::Attempt()
{
    const boost::shared_ptr<AttemptObserver> observer = boost::make_shared<AttemptObserver>(part);
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        attempt = observer;
        // This is checked under the same lock Interrupt takes, so an interrupt that came before
        // the observer was registered is not lost.
        if (interrupted)
            observer->Interrupt();
    }
    DownloadOptions attemptOptions = options;
    AskForRest(attemptOptions.headers);
    const DownloadEnd end = Transfer(request.url, observer, attemptOptions);
    boost::lock_guard<boost::mutex> lock(mutex);
    attempt.reset();
    return end;
}

// Without a validator the rest could belong to another version: the whole body is asked for.
void ResumingDownload::AskForRest(std::vector<std::wstring>& headers) const
{
    if (part.Size() == 0 || part.Validator().empty())
        return;
    // For a file holding 1000 bytes this asks for bytes=1000-; If-Range has the server send the
    // whole body instead when the version changed.
    headers.push_back(L"Range: bytes=" + NumberText(part.Size()) + L"-");
    headers.push_back(L"If-Range: " + Widen(part.Validator()));
}

bool ResumingDownload::Pause(unsigned withoutProgress)
{
    unsigned milliseconds = FirstPauseMilliseconds;
    // The pause doubles from 250 ms up to the 2000 ms cap: 1 attempt without progress waits 250, 2
    // wait 500, 3 wait 1000, and 4 or more wait 2000.
    for (unsigned i = 1; i < withoutProgress && milliseconds < LongestPauseMilliseconds; ++i)
        milliseconds *= 2;
    boost::unique_lock<boost::mutex> lock(mutex);
    // The predicate covers spurious wakeups; true from timed_wait means interrupted, so Pause
    // answers false.
    return !interruptCame.timed_wait(lock,
                                     boost::get_system_time() + boost::posix_time::milliseconds(milliseconds),
                                     [this] { return interrupted; });
}

DownloadEnd ResumingDownload::Commit(DownloadEnd end)
{
    const PartFile::CommitResult result = part.Commit();
    if (result == PartFile::CommitResult::Done)
        return end;
    end.completed = false;
    end.outcome.checksumMismatch = result == PartFile::CommitResult::DigestMismatch;
    end.outcome.writeFailed = result == PartFile::CommitResult::WriteFailed;
    end.outcome.diskFull = end.outcome.writeFailed && part.DiskFull();
    return end;
}

bool ResumingDownload::IsInterrupted() const
{
    boost::lock_guard<boost::mutex> lock(mutex);
    return interrupted;
}
