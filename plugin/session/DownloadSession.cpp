/*
 * Runs a command's downloads on several lanes. Start puts Run on a new thread, which adds up to
 * LaneCount minus one more threads and then runs one lane itself. Each lane takes the next index
 * through TakeNext and reports through Finish, both under the one mutex. The first download that
 * does not complete sets failed, interrupts the rest and becomes the result. After all lanes join,
 * Run records the end, wakes WaitForEnd and posts the end message, while GetProgress reads the
 * same state plus the live byte counts.
 */
#include "plugin/session/DownloadSession.h"

#include <algorithm>

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

#include "plugin/transfer/ProcessPool.h"
#include "plugin/transfer/ResumingDownload.h"
#include "plugin/transfer/TextFetch.h"

namespace corvane {

namespace {

const unsigned MostAtOnce = 16;

boost::shared_ptr<IDownload> MakeDownload(const DownloadRequest& request, const DownloadOptions& options)
{
    // A nonzero text limit selects TextFetch; otherwise a ResumingDownload is made.
    if (options.textLimit)
        return boost::shared_ptr<IDownload>(new TextFetch(request, options));
    return boost::shared_ptr<IDownload>(new ResumingDownload(request, options));
}

DownloadOptions WithProxyMemo(DownloadOptions options)
{
    // Each session gets a fresh ProxyMemo, so proxy lookups are shared among this session's
    // downloads only.
    options.proxyMemo = boost::make_shared<ProxyMemo>();
    return options;
}

std::size_t LaneCount(const DownloadOptions& options, std::size_t requests)
{
    // For example, parallel 0 gives 1 lane and parallel 40 gives 16. Three requests with parallel
    // 8 give 3, and no requests still give 1 lane, which finds nothing to take.
    const std::size_t wanted = std::min<std::size_t>(std::max(options.parallel, 1u), MostAtOnce);
    return std::max<std::size_t>(std::min(wanted, requests), 1);
}

} // namespace

DownloadSession::DownloadSession(const std::vector<DownloadRequest>& requests, const DownloadOptions& options)
    : requests(requests),
      options(WithProxyMemo(options)),
      notify(nullptr),
      endMessage(0),
      cancelled(false),
      started(false),
      ended(false),
      failed(false),
      next(0),
      filesDone(0),
      doneBytes(0),
      sizes(requests.size(), -1),
      shown(0)
{
}

DownloadSession::~DownloadSession()
{
    // Cancel comes before join, so a running thread stops instead of fetching the rest.
    Cancel();
    if (thread)
        thread->join();
}

// A session runs once: started again, it would fetch nothing, yet end the process's pool under
// the transfers of its first run and leave that run's thread unjoined.
bool DownloadSession::Start(HWND notify, UINT endMessage)
{
    boost::lock_guard<boost::mutex> lock(mutex);
    if (thread)
        return true;
    this->notify = notify;
    this->endMessage = endMessage;
    try {
        thread.reset(new boost::thread(&DownloadSession::Run, this));
        started = true;
        return true;
    } catch (...) {
        // Here started stays false and ended is true, so WaitForEnd returns at once.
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
    // The flag is set before the mutex is taken. A TakeNext that already registered a download
    // gets it interrupted below, and any later TakeNext sees the flag, so nothing escapes the
    // cancel.
    cancelled = true;
    boost::lock_guard<boost::mutex> lock(mutex);
    for (const auto& entry : running)
        entry.second.download->Interrupt();
}

SessionProgress DownloadSession::GetProgress() const
{
    SessionProgress progress;
    progress.count = requests.size();
    boost::lock_guard<boost::mutex> lock(mutex);
    FollowAdvance();
    progress.filesDone = filesDone;
    progress.received = doneBytes;
    // Each finished download counts a full 1000 and each running one its received share, capped at
    // 1000; the sum is divided by the request count. For example, with 4 requests, 1 done and one
    // at 300 of 600 bytes, the result is (1000 + 500) / 4 = 375.
    std::uint64_t share = filesDone * 1000;
    for (const auto& entry : running) {
        const std::uint64_t received = entry.second.download->GetReceived();
        const std::int64_t total = entry.second.download->GetTotalSize();
        progress.received += received;
        if (total > 0) {
            sizes[entry.first] = total;
            share += std::min<std::uint64_t>(received * 1000 / static_cast<std::uint64_t>(total), 1000);
        }
    }
    // One unknown size makes the total 0 rather than a sum that is too small.
    const bool allKnown = std::find(sizes.begin(), sizes.end(), -1) == sizes.end();
    for (std::int64_t size : sizes)
        progress.total += allKnown ? size : 0;
    progress.permille = requests.empty() ? 0 : static_cast<unsigned>(share / requests.size());
    progress.index = shown;
    if (shown < requests.size()) {
        const auto entry = running.find(shown);
        // A mirror in use instead of the request's address.
        progress.url = entry != running.end() ? entry->second.download->GetUrl() : requests[shown].url;
        progress.path = requests[shown].path;
    }
    return progress;
}

SessionResult DownloadSession::GetResult() const
{
    boost::lock_guard<boost::mutex> lock(mutex);
    return result;
}

// The session's own thread is one lane; the others are joined before the end is told.
void DownloadSession::Run()
{
    std::vector<std::unique_ptr<boost::thread>> lanes;
    for (std::size_t i = 1; i < LaneCount(options, requests.size()); ++i) {
        try {
            lanes.emplace_back(new boost::thread(&DownloadSession::RunLane, this));
        } catch (...) {
            // Fewer lanes still fetch every download.
            break;
        }
    }
    RunLane();
    for (const std::unique_ptr<boost::thread>& lane : lanes)
        lane->join();
    // This happens only after every lane has joined, so no download of this session is still
    // running.
    ReleaseProcessPool();
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        if (!failed) {
            // When not every file is done and nothing failed, a cancel left downloads unstarted;
            // the result is then a default end marked cancelled.
            result.end = filesDone == requests.size() ? lastCompleted : DownloadEnd();
            result.end.completed = filesDone == requests.size();
            result.end.cancelled = !result.end.completed;
        }
        running.clear();
        ended = true;
    }
    endCame.notify_all();
    if (notify)
        PostMessageW(notify, endMessage, 0, 0);
}

void DownloadSession::RunLane()
{
    std::size_t index = 0;
    while (const boost::shared_ptr<IDownload> download = TakeNext(index))
        Finish(index, download->Run(download));
}

boost::shared_ptr<IDownload> DownloadSession::TakeNext(std::size_t& index)
{
    boost::lock_guard<boost::mutex> lock(mutex);
    if (failed || cancelled || next >= requests.size())
        return boost::shared_ptr<IDownload>();
    index = next++;
    const boost::shared_ptr<IDownload> download = MakeDownload(requests[index], options);
    // The download is registered before it runs, so a Cancel or failure from now on interrupts it.
    running[index] = Running{download, 0};
    return download;
}

// The first download that does not complete is the session's result; those it stops end as
// cancelled and are not.
void DownloadSession::Finish(std::size_t index, const DownloadEnd& end)
{
    boost::lock_guard<boost::mutex> lock(mutex);
    const auto found = running.find(index);
    // TakeNext added this entry and only Finish removes it, so found is valid; the bytes are read
    // before the erase.
    const std::uint64_t received = found->second.download->GetReceived();
    running.erase(found);
    if (end.completed) {
        ++filesDone;
        doneBytes += received;
        sizes[index] = static_cast<std::int64_t>(received);
        lastCompleted = end;
        return;
    }
    if (failed)
        return;
    failed = true;
    result.end = end;
    if (requests.size() > 1)
        result.failedUrl = requests[index].url;
    for (const auto& entry : running)
        entry.second.download->Interrupt();
}

// Among several that advanced, the one already named stays named, so the text does not flicker.
void DownloadSession::FollowAdvance() const
{
    bool shownAdvanced = false;
    std::size_t advanced = requests.size();
    for (const auto& entry : running) {
        const std::uint64_t received = entry.second.download->GetReceived();
        if (received == entry.second.seen)
            continue;
        entry.second.seen = received;
        shownAdvanced = shownAdvanced || entry.first == shown;
        advanced = std::min(advanced, entry.first);
    }
    if (shownAdvanced)
        return;
    // Otherwise the lowest advanced index is named. When nothing advanced, the lowest running
    // index is named, but only if the named one no longer runs.
    if (advanced < requests.size())
        shown = advanced;
    else if (!running.empty() && running.find(shown) == running.end())
        shown = running.begin()->first;
}

} // namespace corvane
