/*
 * Fetches a body into memory, attempt after attempt at one address. Run chooses a proxy once; each
 * Attempt clears the shared state and calls Transfer, which feeds OnHeader and OnEvent on the
 * worker thread. OnEvent appends blocks within the text limit, and OnEnded compares the result
 * with the announced total. MayTryAgain, the retry count and an interruptible doubling pause
 * decide whether another attempt follows.
 */
#include "plugin/transfer/TextFetch.h"

#include "hftp/EventCode.h"
#include "plugin/proxy/ProxyChoice.h"
#include "plugin/transfer/ResumingDownload.h"
#include "plugin/transfer/Transfer.h"

namespace corvane {

namespace {

// The pause before the next attempt doubles with each attempt.
const unsigned FirstPauseMilliseconds = 250;
const unsigned LongestPauseMilliseconds = 2000;

} // namespace

TextFetch::TextFetch(const DownloadRequest& request, const DownloadOptions& options)
    : request(request), options(options), received(0), total(0)
{
}

TextFetch::~TextFetch()
{
}

DownloadEnd TextFetch::Run(const boost::shared_ptr<ITransferObserver>& self)
{
    hftp::ProxyInfo proxy;
    try {
        proxy = ChooseProxy(request.url, options.proxyUse, options.proxy, latch.InterruptionEvent(),
                            options.proxyMemo.get());
    } catch (...) {
        // A failed proxy choice returns a default DownloadEnd; no transfer was started.
        return DownloadEnd();
    }
    for (unsigned attempts = 1;; ++attempts) {
        DownloadEnd end = Attempt(self, proxy);
        if (end.completed) {
            end.body.swap(body);
            end.contentType = head.ContentType();
            return end;
        }
        // The count includes this attempt, so retries of 3 allows at most three attempts, and
        // retries of 0 still makes one.
        if (!MayTryAgain(end, options) || attempts >= options.retries || !Pause(attempts)) {
            end.cancelled = end.cancelled || latch.IsInterrupted();
            return end;
        }
    }
}

// Each attempt starts over: nothing of an earlier one is kept.
DownloadEnd TextFetch::Attempt(const boost::shared_ptr<ITransferObserver>& self, const hftp::ProxyInfo& proxy)
{
    outcome = TransferOutcome();
    latch.Reset();
    body.clear();
    received = 0;
    total = 0;
    return Transfer(request.url, self, options, proxy);
}

bool TextFetch::Pause(unsigned attempts)
{
    unsigned milliseconds = FirstPauseMilliseconds;
    // Example: attempt 1 waits 250 ms, 2 waits 500, 3 waits 1000, and 4 or later waits 2000.
    for (unsigned i = 1; i < attempts && milliseconds < LongestPauseMilliseconds; ++i)
        milliseconds *= 2;
    return latch.Pause(milliseconds);
}

bool TextFetch::OnHeader(hftp::IDownloadStatus* status)
{
    if (status->GetLastHeader())
        head.Read(*status->GetLastHeader());
    return true;
}

bool TextFetch::OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status)
{
    const int code = status->GetEventCode();
    if (code == hftp::DataReceived) {
        // Refusing a block stops the transfer without any further event.
        if (data->GetSize() > options.textLimit - body.size()) {
            outcome.tooLarge = true;
            latch.SetFailed();
            return false;
        }
        body.append(data->GetData(), data->GetSize());
        received = body.size();
        total = data->GetTotalSize();
        return true;
    }
    outcome.eventCode = code;
    outcome.httpCode = status->GetHttpCode();
    outcome.curlCode = status->GetCurlCode();
    outcome.osError = status->GetOsError();
    if (code == hftp::SizeKnown || code == hftp::Completed)
        OnEnded();
    else
        latch.SetFailed();
    return true;
}

// An answer that ended before the size it announced is not the whole body.
void TextFetch::OnEnded()
{
    // Example: a total of 1000 with 900 bytes kept is broken; a total of 0 or less skips the
    // check.
    if (total > 0 && body.size() != static_cast<std::uint64_t>(total)) {
        outcome.eventCode = hftp::TransferBroken;
        outcome.curlCode = CURLE_PARTIAL_FILE;
        latch.SetFailed();
        return;
    }
    latch.SetCompleted();
}

} // namespace corvane
