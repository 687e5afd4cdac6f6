#include "plugin/DownloadSession.h"

#include <boost/thread/locks.hpp>

#include "plugin/DownloadDriver.h"
#include "plugin/DownloadReason.h"
#include "plugin/ResumingDownload.h"

DownloadSession::DownloadSession(const std::vector<DownloadRequest>& requests,
                                 const DownloadOptions& options)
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
        result = ReasonNoThread;
        ended = true;
        return false;
    }
}

bool DownloadSession::WaitForEnd(unsigned milliseconds)
{
    boost::unique_lock<boost::mutex> lock(mutex);
    return endCame.timed_wait(lock,
                              boost::get_system_time() + boost::posix_time::milliseconds(milliseconds),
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
        progress.received = current->GetReceived();
        progress.total = current->GetTotalSize();
    }
    return progress;
}

std::wstring DownloadSession::GetResult() const
{
    boost::lock_guard<boost::mutex> lock(mutex);
    return result;
}

void DownloadSession::Run()
{
    std::wstring outcome = ReasonOk;
    for (std::size_t i = 0; i < requests.size() && outcome == ReasonOk; ++i) {
        if (cancelled) {
            outcome = ReasonCancelled;
            break;
        }
        const boost::shared_ptr<ResumingDownload> download(new ResumingDownload(requests[i], options));
        SetCurrent(i, download);
        // A cancel that came before the download was current still stops it.
        if (cancelled)
            download->Interrupt();
        const std::wstring reason = DescribeDownloadEnd(download->Run(download));
        if (reason != ReasonOk)
            outcome = Describe(reason, requests[i]);
    }
    EndTransferThreads();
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

std::wstring DownloadSession::Describe(const std::wstring& reason, const DownloadRequest& request) const
{
    if (requests.size() < 2 || reason == ReasonCancelled)
        return reason;
    return reason + L" (" + request.url + L")";
}

void DownloadSession::SetCurrent(std::size_t index, const boost::shared_ptr<ResumingDownload>& download)
{
    boost::lock_guard<boost::mutex> lock(mutex);
    currentIndex = index;
    current = download;
}

ProgressFacts ReadProgress(const DownloadSession& session, SpeedMeter& speed)
{
    const SessionProgress progress = session.GetProgress();
    speed.Add(progress.received, GetTickCount64());
    ProgressFacts facts;
    facts.received = progress.received;
    facts.total = progress.total;
    facts.bytesPerSecond = speed.BytesPerSecond();
    facts.url = progress.url;
    facts.path = progress.path;
    return facts;
}
