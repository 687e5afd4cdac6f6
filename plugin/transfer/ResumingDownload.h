#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "hftp/ProxyInfo.h"
#include "plugin/files/PartFile.h"
#include "plugin/transfer/DownloadEnd.h"
#include "plugin/transfer/DownloadOptions.h"
#include "plugin/transfer/DownloadRequest.h"
#include "plugin/transfer/IDownload.h"
#include "plugin/transfer/ITransferObserver.h"
#include "plugin/transfer/OutcomeLatch.h"
#include "plugin/transfer/ResponseHead.h"

namespace corvane {

// One download of a command: attempts follow each other while the connection breaks or
// stalls, each asking for the rest of the same version of the body, until it is complete or
// `options.retries` attempts in a row have not made the file longer. An answer that continues
// the file (206 from the byte it ends at) is appended; one with the whole body (200: the server
// ignored the range, or the version changed) empties the file first, so two versions are never
// spliced; a body longer than its answer announced ends the attempt as broken, so attempts that
// keep adding to the file cannot go on for ever. The body is written beside the target under a
// temporary name and becomes the target only when complete and its digest is right; a download
// that does not complete leaves neither file. It observes each attempt's transfer itself: those
// calls come on the transfer's worker thread, and never once the attempt has ended.
// A request with mirrors goes on to the next address when one gives up (see MayMoveOn), with
// its own retries there; the part file travels along and asks the next address for the rest of
// the same version with If-Range, so a mirror holding another version sends all of it and the
// file starts over.
class ResumingDownload : public IDownload
{
public:
    // The request and the options' digest must outlive the download.
    ResumingDownload(const DownloadRequest& request, const DownloadOptions& options);
    ~ResumingDownload() override;
    ResumingDownload(const ResumingDownload&) = delete;
    ResumingDownload& operator=(const ResumingDownload&) = delete;

    // Runs the attempts on the calling thread; the end of the last one, or why the complete body
    // did not become the target. `self` owns this download; each attempt's transfer holds it.
    DownloadEnd Run(const boost::shared_ptr<ITransferObserver>& self) override;

    // Where the file stands, and the size of the whole body (0 while unknown); from any thread.
    std::uint64_t GetReceived() const override { return part.Size(); }
    std::int64_t GetTotalSize() const override { return part.Total(); }
    std::wstring GetUrl() const override { return addresses[current]; }

    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override;
    bool OnHeader(hftp::IDownloadStatus* status) override;
    long GetConnectTimeout() override { return options.connectSeconds; }

    // The attempt under way.
    bool IsCompleted() const override { return latch.IsCompleted(); }
    bool IsFailed() const override { return latch.IsFailed(); }
    bool WaitForOutcome(unsigned milliseconds) override;
    // Stops the attempt under way or the pause before the next one at once, and every later
    // one; from any thread.
    void Interrupt() override;
    bool IsInterrupted() const override { return latch.IsInterrupted(); }
    TransferOutcome GetOutcome() const override { return outcome; }

private:
    // The attempts at one address; `last`: no address follows it.
    DownloadEnd RunAddress(const boost::shared_ptr<ITransferObserver>& self, const std::wstring& url,
                           bool last);
    DownloadEnd Attempt(const boost::shared_ptr<ITransferObserver>& self, const std::wstring& url,
                        const hftp::ProxyInfo& proxy);
    // The script's request lines, and those that ask for the rest of the version the file holds.
    void AskForRest();
    // Waits before the next attempt; false when interrupted.
    bool Pause(unsigned withoutProgress);
    DownloadEnd Commit(DownloadEnd end);

    // Takes the body of a complete 2xx head (`partial`: a 206) at the place it belongs; false when
    // it cannot.
    bool Begin(bool partial);
    // Whether `size` more bytes would make the file longer than the answer announced.
    bool PassesTotal(std::uint32_t size) const;
    void OnCompleted();
    // Ends the attempt as failed: `broken` when the answer did not fit, else as the transfer said.
    void Fail(bool broken = false);
    void FailWriting();

    const DownloadRequest& request;
    // The request's address, then its mirrors; `current` indexes the one in use.
    const std::vector<std::wstring> addresses;
    std::atomic<std::size_t> current;
    // No proxy configuration script answered for an earlier address: the next ones do not search.
    bool noScript;
    // The command's options; each attempt adds its own request lines.
    DownloadOptions options;
    PartFile part;
    ResponseHead head;
    OutcomeLatch latch;
    // Written on the worker thread before the flag that ends the attempt; read once the attempt
    // has ended.
    TransferOutcome outcome;
};

// Whether an attempt that ended so may be followed by another: breaks, stalls and failed
// connections, not answers, refusals, write failures or a cancel.
bool IsRetryable(const DownloadEnd& end);

// Whether another attempt may follow one that ended so, for these options: a post only when its
// connection could not be made, since any of its body that went out must not go out again.
bool MayTryAgain(const DownloadEnd& end, const DownloadOptions& options);

// Whether a download whose attempts at one address ended so may go on at the next: the address
// could not be reached, broke off for good, or answered 5xx or 404. A post goes on only when
// its connection could not be made.
bool MayMoveOn(const DownloadEnd& end, const DownloadOptions& options);

} // namespace corvane
