#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "hftp/ProxyInfo.h"
#include "plugin/transfer/DownloadOptions.h"
#include "plugin/transfer/DownloadRequest.h"
#include "plugin/transfer/IDownload.h"
#include "plugin/transfer/OutcomeLatch.h"
#include "plugin/transfer/ResponseHead.h"

namespace corvane {

// A small answer kept in memory, never written to disk: at most `options.textLimit` bytes (a
// longer one ends the transfer as too large). An attempt that breaks is followed by a new one
// from the first byte, up to `options.retries` attempts; the complete body and its Content-Type
// come back in the end.
class TextFetch : public IDownload
{
public:
    // The request must outlive the fetch.
    TextFetch(const DownloadRequest& request, const DownloadOptions& options);
    ~TextFetch() override;
    TextFetch(const TextFetch&) = delete;
    TextFetch& operator=(const TextFetch&) = delete;

    DownloadEnd Run(const boost::shared_ptr<ITransferObserver>& self) override;
    std::uint64_t GetReceived() const override { return received; }
    std::int64_t GetTotalSize() const override { return total; }
    std::wstring GetUrl() const override { return request.url; }

    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override;
    bool OnHeader(hftp::IDownloadStatus* status) override;
    long GetConnectTimeout() override { return options.connectSeconds; }

    bool IsCompleted() const override { return latch.IsCompleted(); }
    bool IsFailed() const override { return latch.IsFailed(); }
    bool WaitForOutcome(unsigned milliseconds) override { return latch.Wait(milliseconds); }
    void Interrupt() override { latch.Interrupt(); }
    bool IsInterrupted() const override { return latch.IsInterrupted(); }
    TransferOutcome GetOutcome() const override { return outcome; }

private:
    DownloadEnd Attempt(const boost::shared_ptr<ITransferObserver>& self, const hftp::ProxyInfo& proxy);
    bool Pause(unsigned attempts);
    void OnEnded();

    const DownloadRequest& request;
    const DownloadOptions options;
    // Written on the worker thread while an attempt runs; read once it has ended.
    std::string body;
    ResponseHead head;
    OutcomeLatch latch;
    TransferOutcome outcome;
    std::atomic<std::uint64_t> received;
    std::atomic<std::int64_t> total;
};

} // namespace corvane
