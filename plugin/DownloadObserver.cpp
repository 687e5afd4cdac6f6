#include "plugin/DownloadObserver.h"

#include <boost/thread/locks.hpp>

#include "hftp/EventCode.h"
#include "plugin/ProgressDialog.h"

DownloadObserver::DownloadObserver(const std::wstring& path, ProgressDialog* dialog)
    : file(INVALID_HANDLE_VALUE),
      bytesWritten(0),
      path(path),
      dialog(dialog),
      completed(false),
      failed(false),
      interrupted(false),
      received(0),
      totalSize(0),
      shownPercent(0)
{
}

// What was taken still reaches the file, as if every block had been written on arrival.
DownloadObserver::~DownloadObserver()
{
    if (IsOpen())
        Flush();
    CloseFile();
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
        Announce(failed);
        return false;
    }
}

bool DownloadObserver::WaitForOutcome(unsigned milliseconds)
{
    boost::unique_lock<boost::mutex> lock(outcomeMutex);
    return outcomeSet.timed_wait(lock,
                                 boost::get_system_time() + boost::posix_time::milliseconds(milliseconds),
                                 [this] { return completed || failed || interrupted; });
}

void DownloadObserver::Interrupt()
{
    Announce(interrupted);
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
    Announce(failed);
}

bool DownloadObserver::OnData(const hftp::IDataAccessor& data)
{
    // Refusing a block stops the transfer without any further event, so the refusal itself has
    // to tell the driver that the download failed.
    if (!IsOpen() && !OpenFile()) {
        AnnounceWriteFailure();
        return false;
    }
    if (pending.size() + data.GetSize() > PieceSize && !Flush())
        return AbandonUnwritable();
    pending.insert(pending.end(), data.GetData(), data.GetData() + data.GetSize());
    bytesWritten += data.GetSize();
    received.store(bytesWritten, std::memory_order_relaxed);
    totalSize.store(data.GetTotalSize(), std::memory_order_relaxed);
    ShowProgress(data.GetTotalSize());
    return true;
}

bool DownloadObserver::OnCompleted()
{
    // An empty body brings no data block: its file is made here.
    if (!IsOpen() && !OpenFile()) {
        AnnounceWriteFailure();
        return true;
    }
    if (!Flush())
        return AbandonUnwritable();
    CloseFile();
    Announce(completed);
    return true;
}

bool DownloadObserver::Abandon()
{
    CloseFile();
    DeleteFileW(path.c_str());
    Announce(failed);
    return false;
}

bool DownloadObserver::AbandonUnwritable()
{
    CloseFile();
    DeleteFileW(path.c_str());
    AnnounceWriteFailure();
    return false;
}

bool DownloadObserver::IsOpen() const
{
    return file != nullptr && file != INVALID_HANDLE_VALUE;
}

// A new file is made without truncation: under wine, truncating a file, even a new and empty
// one, has the file system write the whole body out when the file is closed. Only a file already
// at the path is truncated.
bool DownloadObserver::OpenFile()
{
    file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!IsOpen())
        file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (IsOpen())
        pending.reserve(PieceSize);
    return IsOpen();
}

bool DownloadObserver::Flush()
{
    if (pending.empty())
        return true;
    const DWORD size = static_cast<DWORD>(pending.size());
    DWORD written = 0;
    const bool whole = WriteFile(file, pending.data(), size, &written, nullptr) && written == size;
    pending.clear();
    return whole;
}

void DownloadObserver::CloseFile()
{
    if (IsOpen())
        CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    std::vector<char>().swap(pending);
}

void DownloadObserver::ShowProgress(std::int64_t totalSize)
{
    if (!dialog || totalSize <= 0)
        return;
    const std::int32_t percent =
        static_cast<std::int32_t>(bytesWritten * 100 / static_cast<std::uint64_t>(totalSize));
    // One message per change, not per block: a posted-message queue holds at most 10,000.
    if (percent == shownPercent)
        return;
    dialog->progressPercent = percent;
    const HWND window = dialog->GetHandle();
    if (window && PostMessageW(window, WM_DOWNLOAD_PROGRESS, 0, 0))
        shownPercent = percent;
}

void DownloadObserver::Announce(std::atomic<bool>& outcome)
{
    {
        boost::lock_guard<boost::mutex> lock(outcomeMutex);
        outcome = true;
    }
    outcomeSet.notify_all();
}
