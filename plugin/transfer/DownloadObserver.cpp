#include "plugin/transfer/DownloadObserver.h"

#include <boost/thread/locks.hpp>

#include "hftp/EventCode.h"

namespace corvane {

DownloadObserver::DownloadObserver(const std::wstring& path, IProgressSink* progress)
    : bytesWritten(0), path(path), progress(progress), received(0), totalSize(0), shownPercent(0)
{
}

// What was taken still reaches the file, as if every block had been written on arrival.
DownloadObserver::~DownloadObserver()
{
    file.Flush();
}

bool DownloadObserver::OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status)
{
    if (status->GetEventCode() != hftp::DataReceived)
        Record(*status);
    switch (status->GetEventCode()) {
    case hftp::DataReceived:
        return OnData(*data);
    case hftp::SizeKnown:
    case hftp::Completed:
        return OnCompleted();
    case hftp::Cancelled:
    case hftp::ConnectionFailed:
    case hftp::ProxyUnresolved:
    case hftp::AccessDenied:
    case hftp::InvalidAddress:
    case hftp::TransferBroken:
    case hftp::OtherError:
    case hftp::NotFound:
        return Abandon();
    default:
        // Not an outcome the transfer delivers; the file stays as it is until destruction.
        latch.SetFailed();
        return false;
    }
}

bool DownloadObserver::WaitForOutcome(unsigned milliseconds)
{
    return latch.Wait(milliseconds);
}

void DownloadObserver::Interrupt()
{
    latch.Interrupt();
}

TransferOutcome DownloadObserver::GetOutcome() const
{
    boost::lock_guard<boost::mutex> lock(outcomeMutex);
    return outcome;
}

void DownloadObserver::Record(hftp::IDownloadStatus& status)
{
    boost::lock_guard<boost::mutex> lock(outcomeMutex);
    outcome.eventCode = status.GetEventCode();
    outcome.httpCode = status.GetHttpCode();
    outcome.curlCode = status.GetCurlCode();
    outcome.osError = status.GetOsError();
}

void DownloadObserver::AnnounceWriteFailure()
{
    {
        boost::lock_guard<boost::mutex> lock(outcomeMutex);
        outcome.writeFailed = true;
    }
    latch.SetFailed();
}

bool DownloadObserver::OnData(const hftp::IDataAccessor& data)
{
    // Refusing a block stops the transfer without any further event, so the refusal itself has
    // to tell the waiting thread that the download failed.
    if (!file.IsOpen() && !file.Open(path)) {
        AnnounceWriteFailure();
        return false;
    }
    if (!file.Append(data.GetData(), data.GetSize()))
        return AbandonUnwritable();
    bytesWritten += data.GetSize();
    received.store(bytesWritten, std::memory_order_relaxed);
    totalSize.store(data.GetTotalSize(), std::memory_order_relaxed);
    ShowProgress(data.GetTotalSize());
    return true;
}

bool DownloadObserver::OnCompleted()
{
    // An empty body brings no data block: its file is made here.
    if (!file.IsOpen() && !file.Open(path)) {
        AnnounceWriteFailure();
        return true;
    }
    if (!file.Flush())
        return AbandonUnwritable();
    file.Close();
    latch.SetCompleted();
    return true;
}

bool DownloadObserver::Abandon()
{
    file.Close();
    DeleteFileW(path.c_str());
    latch.SetFailed();
    return false;
}

bool DownloadObserver::AbandonUnwritable()
{
    file.Close();
    DeleteFileW(path.c_str());
    AnnounceWriteFailure();
    return false;
}

void DownloadObserver::ShowProgress(std::int64_t totalSize)
{
    if (!progress || totalSize <= 0)
        return;
    const std::int32_t percent =
        static_cast<std::int32_t>(bytesWritten * 100 / static_cast<std::uint64_t>(totalSize));
    // One message per change, not per block: a posted-message queue holds at most 10,000.
    if (percent == shownPercent)
        return;
    if (progress->ShowPercent(percent))
        shownPercent = percent;
}

} // namespace corvane
