/*
 * Turns one transfer's events into changes to the part file and a single outcome for the driver.
 * Header lines build up the response head, and a complete 2xx head decides through Begin whether
 * the body continues the file or replaces it. Data events append, and Completed or SizeKnown check
 * the length. Each ending sets one flag under outcomeMutex and wakes WaitForOutcome.
 */
#include "plugin/AttemptObserver.h"

#include <boost/thread/locks.hpp>

#include "hftp/EventCode.h"
#include "plugin/PartFile.h"

AttemptObserver::AttemptObserver(PartFile& part)
    : part(part), completed(false), failed(false), interrupted(false)
{
}

bool AttemptObserver::OnHeader(hftp::IDownloadStatus* status)
{
    if (!status->GetLastHeader())
        return true;
    head.Read(*status->GetLastHeader());
    // Lines arrive one at a time; while the head is incomplete, or is not a 2xx answer (a redirect
    // or a challenge, say), the transfer simply goes on.
    if (!head.IsComplete() || head.Status() < 200 || head.Status() >= 300)
        return true;
    return Begin();
}

bool AttemptObserver::Begin()
{
    if (head.Status() == 206) {
        // Example: with 500 bytes in the file, a 206 starting at byte 500 is appended as it comes,
        // while one starting at byte 0 empties the file and ends the attempt as broken.
        if (head.RangeStart() == static_cast<std::int64_t>(part.Size()))
            return true;
        // Bytes from elsewhere in the body: the next attempt asks for all of it.
        if (!part.Restart()) {
            FailWriting();
            return false;
        }
        Fail(true);
        return false;
    }
    // A whole body replaces whatever the file holds, and its validator is stored with the file.
    if (!part.Restart()) {
        FailWriting();
        return false;
    }
    part.SetValidator(head.Validator());
    return true;
}

bool AttemptObserver::OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status)
{
    // Every event except data overwrites the recorded outcome, so the last one before a failure is
    // what the driver sees.
    if (status->GetEventCode() != hftp::DataReceived)
        Record(*status);
    switch (status->GetEventCode()) {
    case hftp::DataReceived:
        return OnData(*data);
    case hftp::SizeKnown:
    case hftp::Completed:
        OnCompleted();
        return true;
    default:
        // What was taken stays in the file for the next attempt.
        if (part.Flush())
            Fail();
        else
            FailWriting();
        return false;
    }
}

bool AttemptObserver::OnData(const hftp::IDataAccessor& data)
{
    // Refusing a block stops the transfer without any further event, so the refusal itself has
    // to tell the driver that the attempt failed.
    if (!part.Append(data.GetData(), data.GetSize())) {
        FailWriting();
        return false;
    }
    part.SetTotal(data.GetTotalSize());
    return true;
}

void AttemptObserver::OnCompleted()
{
    if (!part.Flush()) {
        FailWriting();
        return;
    }
    // An answer that ended before the size it announced is not the whole body.
    const std::int64_t total = part.Total();
    // Example: an announced total of 1000 with 800 bytes written gives TransferBroken; a total of
    // 0 or less is not checked.
    if (total > 0 && part.Size() != static_cast<std::uint64_t>(total)) {
        Fail(true);
        return;
    }
    Announce(completed);
}

bool AttemptObserver::WaitForOutcome(unsigned milliseconds)
{
    boost::unique_lock<boost::mutex> lock(outcomeMutex);
    return outcomeSet.timed_wait(lock,
                                 boost::get_system_time() + boost::posix_time::milliseconds(milliseconds),
                                 [this] { return completed || failed || interrupted; });
}

void AttemptObserver::Interrupt()
{
    Announce(interrupted);
}

TransferOutcome AttemptObserver::GetOutcome() const
{
    boost::lock_guard<boost::mutex> lock(outcomeMutex);
    return outcome;
}

void AttemptObserver::Fail(bool broken)
{
    if (broken) {
        boost::lock_guard<boost::mutex> lock(outcomeMutex);
        outcome.eventCode = hftp::TransferBroken;
        outcome.curlCode = CURLE_PARTIAL_FILE;
    }
    Announce(failed);
}

void AttemptObserver::FailWriting()
{
    {
        boost::lock_guard<boost::mutex> lock(outcomeMutex);
        outcome.writeFailed = true;
        outcome.diskFull = part.DiskFull();
    }
    Announce(failed);
}

void AttemptObserver::Record(const hftp::IDownloadStatus& status)
{
    boost::lock_guard<boost::mutex> lock(outcomeMutex);
    outcome.eventCode = status.GetEventCode();
    outcome.httpCode = status.GetHttpCode();
    outcome.curlCode = status.GetCurlCode();
}

void AttemptObserver::Announce(std::atomic<bool>& flag)
{
    {
        boost::lock_guard<boost::mutex> lock(outcomeMutex);
        // Setting the flag under the mutex that the wait's predicate reads keeps a notification
        // from slipping in between the check and the wait.
        flag = true;
    }
    outcomeSet.notify_all();
}
