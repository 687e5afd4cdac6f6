#include "plugin/session/DownloadSession.h"

#include <boost/thread/locks.hpp>

#include "plugin/transfer/ProcessPool.h"
#include "plugin/transfer/ResumingDownload.h"
#include "plugin/transfer/TextFetch.h"

namespace corvane {

namespace {

boost::shared_ptr<IDownload> MakeDownload(const DownloadRequest& request, const DownloadOptions& options)
{
    if (options.textLimit)
        return boost::shared_ptr<IDownload>(new TextFetch(request, options));
    return boost::shared_ptr<IDownload>(new ResumingDownload(request, options));
}

} // namespace

DownloadSession::DownloadSession(const std::vector<DownloadRequest>& requests, const DownloadOptions& options)
    : requests(requests),
      options(options),
      notify(nullptr),
      endMessage(0),
      cancelled(false),
      started(false),
      ended(false),
      currentIndex(0)
{
}

DownloadSession::~DownloadSession()
{
    Cancel();
    if (thread)
        thread->join();
}

bool DownloadSession::Start(HWND notify, UINT endMessage)
{
    this->notify = notify;
    this->endMessage = endMessage;
    try {
        boost::lock_guard<boost::mutex> lock(mutex);
        thread.reset(new boost::thread(&DownloadSession::Run, this));
        started = true;
        return true;
    } catch (...) {
        result.notStarted = true;
        ended = true;
        return false;
    }
}

bool DownloadSession::WaitForEnd(unsigned milliseconds)
{
    boost::unique_lock<boost::mutex> lock(mutex);
    return endCame.timed_wait(lock, boost::get_system_time() + boost::posix_time::milliseconds(milliseconds),
                              [this] { return ended || !started; });
}

void DownloadSession::Cancel()
{
    cancelled = true;
    boost::lock_guard<boost::mutex> lock(mutex);
    if (current)
        current->Interrupt();
}

SessionProgress DownloadSession::GetProgress() const
{
    SessionProgress progress;
    progress.count = requests.size();
    boost::lock_guard<boost::mutex> lock(mutex);
    progress.index = currentIndex;
    if (currentIndex < requests.size()) {
        progress.url = requests[currentIndex].url;
        progress.path = requests[currentIndex].path;
    }
    if (current) {
        // A mirror in use instead of the request's address.
        progress.url = current->GetUrl();
        progress.received = current->GetReceived();
        progress.total = current->GetTotalSize();
    }
    return progress;
}

SessionResult DownloadSession::GetResult() const
{
    boost::lock_guard<boost::mutex> lock(mutex);
    return result;
}

void DownloadSession::Run()
{
    SessionResult outcome;
    outcome.end.completed = true;
    for (std::size_t i = 0; i < requests.size() && outcome.end.completed; ++i) {
        if (cancelled) {
            outcome.end = DownloadEnd();
            outcome.end.cancelled = true;
            break;
        }
        const boost::shared_ptr<IDownload> download = MakeDownload(requests[i], options);
        SetCurrent(i, download);
        // A cancel that came before the download was current still stops it.
        if (cancelled)
            download->Interrupt();
        outcome.end = download->Run(download);
        if (!outcome.end.completed && requests.size() > 1)
            outcome.failedUrl = requests[i].url;
    }
    ReleaseProcessPool();
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        result = outcome;
        current.reset();
        ended = true;
    }
    endCame.notify_all();
    if (notify)
        PostMessageW(notify, endMessage, 0, 0);
}

void DownloadSession::SetCurrent(std::size_t index, const boost::shared_ptr<IDownload>& download)
{
    boost::lock_guard<boost::mutex> lock(mutex);
    currentIndex = index;
    current = download;
}

} // namespace corvane
