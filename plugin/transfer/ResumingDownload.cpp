#include "plugin/transfer/ResumingDownload.h"

#include <winsock2.h>

#include "hftp/EventCode.h"
#include "plugin/text/Text.h"
#include "plugin/transfer/Transfer.h"

namespace corvane {

namespace {

// The pause before the next attempt doubles with each attempt in a row that made no progress.
const unsigned FirstPauseMilliseconds = 250;
const unsigned LongestPauseMilliseconds = 2000;

const CURLcode RetryableCodes[] = {
    CURLE_COULDNT_CONNECT, CURLE_OPERATION_TIMEDOUT, CURLE_PARTIAL_FILE,
    CURLE_GOT_NOTHING,     CURLE_SEND_ERROR,         CURLE_RECV_ERROR,
};

// Failures before any request went out.
const CURLcode UnreachableCodes[] = {CURLE_COULDNT_RESOLVE_HOST, CURLE_COULDNT_CONNECT};

bool IsUnreachable(const TransferOutcome& outcome)
{
    for (CURLcode code : UnreachableCodes)
        if (outcome.curlCode && *outcome.curlCode == code)
            return true;
    return false;
}

// A server that refused the connection outright: trying it again soon is not worth a pause
// while another address waits. Through a proxy the refusal is the proxy's.
bool IsRefusedDirectly(const DownloadEnd& end)
{
    return !end.viaProxy && end.outcome.curlCode && *end.outcome.curlCode == CURLE_COULDNT_CONNECT &&
           end.outcome.osError == WSAECONNREFUSED;
}

std::vector<std::wstring> AddressesOf(const DownloadRequest& request)
{
    std::vector<std::wstring> addresses(1, request.url);
    addresses.insert(addresses.end(), request.mirrors.begin(), request.mirrors.end());
    return addresses;
}

} // namespace

bool IsRetryable(const DownloadEnd& end)
{
    const TransferOutcome& outcome = end.outcome;
    if (end.completed || end.cancelled || end.networkLost || outcome.writeFailed ||
        outcome.checksumMismatch || outcome.httpCode >= 400)
        return false;
    if (!outcome.curlCode)
        return outcome.eventCode == hftp::TransferBroken;
    for (CURLcode code : RetryableCodes)
        if (*outcome.curlCode == code)
            return true;
    return false;
}

bool MayTryAgain(const DownloadEnd& end, const DownloadOptions& options)
{
    if (!IsRetryable(end))
        return false;
    return !options.post || (end.outcome.curlCode && *end.outcome.curlCode == CURLE_COULDNT_CONNECT);
}

bool MayMoveOn(const DownloadEnd& end, const DownloadOptions& options)
{
    const TransferOutcome& outcome = end.outcome;
    if (end.completed || end.cancelled || end.networkLost || outcome.writeFailed || outcome.checksumMismatch)
        return false;
    if (IsUnreachable(outcome))
        return true;
    if (options.post)
        return false;
    return outcome.httpCode >= 500 || outcome.httpCode == 404 || IsRetryable(end);
}

ResumingDownload::ResumingDownload(const DownloadRequest& request, const DownloadOptions& options)
    : request(request),
      addresses(AddressesOf(request)),
      current(0),
      noScript(false),
      options(options),
      part(request.path, options.digestAlgorithm.c_str(), options.digest)
{
}

ResumingDownload::~ResumingDownload()
{
}

DownloadEnd ResumingDownload::Run(const boost::shared_ptr<ITransferObserver>& self)
{
    DownloadEnd end;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        current = i;
        const bool last = i + 1 == addresses.size();
        end = RunAddress(self, addresses[i], last);
        if (end.completed)
            return Commit(end);
        if (last || latch.IsInterrupted() || !MayMoveOn(end, options))
            break;
    }
    part.Discard();
    end.cancelled = end.cancelled || latch.IsInterrupted();
    if (addresses.size() > 1)
        end.url = addresses[current];
    return end;
}

DownloadEnd ResumingDownload::RunAddress(const boost::shared_ptr<ITransferObserver>& self,
                                         const std::wstring& url, bool last)
{
    hftp::ProxyInfo proxy;
    try {
        proxy = ChooseProxy(url, options.proxyUse, options.proxy, latch.InterruptionEvent(),
                            options.proxyMemo.get(), &noScript);
    } catch (...) {
        // No transfer was started, so nothing was written.
        return DownloadEnd();
    }
    if (latch.IsInterrupted()) {
        DownloadEnd end;
        end.cancelled = true;
        return end;
    }
    unsigned withoutProgress = 0;
    for (;;) {
        const std::uint64_t before = part.Size();
        DownloadEnd end = Attempt(self, url, proxy);
        if (end.completed)
            return end;
        withoutProgress = part.Size() > before ? 0 : withoutProgress + 1;
        if (!last && IsRefusedDirectly(end))
            return end;
        if (!MayTryAgain(end, options) || withoutProgress >= options.retries || !Pause(withoutProgress))
            return end;
    }
}

void ResumingDownload::Interrupt()
{
    latch.Interrupt();
}

bool ResumingDownload::WaitForOutcome(unsigned milliseconds)
{
    return latch.Wait(milliseconds);
}

// The head of the last attempt is forgotten at the first status line of this one.
DownloadEnd ResumingDownload::Attempt(const boost::shared_ptr<ITransferObserver>& self,
                                      const std::wstring& url, const hftp::ProxyInfo& proxy)
{
    outcome = TransferOutcome();
    latch.Reset();
    AskForRest();
    return Transfer(url, self, options, proxy);
}

// Without a validator the rest could belong to another version: the whole body is asked for.
void ResumingDownload::AskForRest()
{
    options.attemptLines.clear();
    const std::string& validator = part.Validator();
    if (part.Size() == 0 || validator.empty())
        return;
    options.attemptLines.push_back(L"Range: bytes=" + NumberText(part.Size()) + L"-");
    options.attemptLines.push_back(L"If-Range: " + std::wstring(validator.begin(), validator.end()));
}

// An attempt that made progress is followed at once; one that did not after a pause.
bool ResumingDownload::Pause(unsigned withoutProgress)
{
    unsigned milliseconds = withoutProgress ? FirstPauseMilliseconds : 0;
    for (unsigned i = 1; i < withoutProgress && milliseconds < LongestPauseMilliseconds; ++i)
        milliseconds *= 2;
    return latch.Pause(milliseconds);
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

bool ResumingDownload::OnHeader(hftp::IDownloadStatus* status)
{
    if (!status->GetLastHeader())
        return true;
    head.Read(*status->GetLastHeader());
    const int code = status->GetHttpCode();
    if (!head.IsComplete() || code < 200 || code >= 300)
        return true;
    return Begin(code == 206);
}

bool ResumingDownload::Begin(bool partial)
{
    if (partial && head.RangeStart() == static_cast<std::int64_t>(part.Size()))
        return true;
    // A 206 with bytes from elsewhere in the body: the next attempt asks for all of it.
    if (!part.Restart())
        FailWriting();
    else if (partial)
        Fail(true);
    else
        part.SetValidator(head.Validator());
    return !partial && !latch.IsFailed();
}

bool ResumingDownload::OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status)
{
    const int code = status->GetEventCode();
    if (code == hftp::DataReceived) {
        part.SetTotal(data->GetTotalSize());
        // Refusing a block stops the transfer without any further event, so the refusal itself
        // has to end the attempt.
        if (PassesTotal(data->GetSize())) {
            Fail(true);
            return false;
        }
        if (!part.Append(data->GetData(), data->GetSize())) {
            FailWriting();
            return false;
        }
        return true;
    }
    outcome.eventCode = code;
    outcome.httpCode = status->GetHttpCode();
    outcome.curlCode = status->GetCurlCode();
    outcome.osError = status->GetOsError();
    if (code == hftp::SizeKnown || code == hftp::Completed)
        OnCompleted();
    // What was taken stays in the file for the next attempt.
    else if (part.Flush())
        Fail();
    else
        FailWriting();
    return true;
}

bool ResumingDownload::PassesTotal(std::uint32_t size) const
{
    const std::int64_t total = part.Total();
    return total > 0 && part.Size() + size > static_cast<std::uint64_t>(total);
}

void ResumingDownload::OnCompleted()
{
    if (!part.Flush()) {
        FailWriting();
        return;
    }
    // An answer that ended before the size it announced is not the whole body.
    const std::int64_t total = part.Total();
    if (total > 0 && part.Size() != static_cast<std::uint64_t>(total))
        Fail(true);
    else
        latch.SetCompleted();
}

void ResumingDownload::Fail(bool broken)
{
    if (broken) {
        outcome.eventCode = hftp::TransferBroken;
        outcome.curlCode = CURLE_PARTIAL_FILE;
    }
    latch.SetFailed();
}

void ResumingDownload::FailWriting()
{
    outcome.writeFailed = true;
    outcome.diskFull = part.DiskFull();
    latch.SetFailed();
}

} // namespace corvane
