/*
 * Records every observer call the engine makes into the public fields declared beside the class,
 * and answers false at the header or block index a test has set. Each call is snapshotted by
 * Record; data events also grow the joined body and the block statistics, and Events filters the
 * record down to the calls that were not data blocks.
 */
#include "tests/hftp/RecordingObserver.h"

#include "hftp/EventCode.h"

#include <algorithm>

namespace corvane {
namespace test {

namespace {

Recorded Record(hftp::IDataAccessor* data, hftp::IDownloadStatus* status)
{
    // Header notifications pass no accessor, so they record size 0, no data and a total of -1.
    return Recorded{status->GetEventCode(),
                    data ? data->GetSize() : 0u,
                    data && data->GetData() != nullptr,
                    data ? data->GetTotalSize() : -1,
                    status->GetHttpCode(),
                    status->GetLastHeader(),
                    status->GetCurlCode(),
                    status->GetOsError()};
}

} // namespace

bool RecordingObserver::OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status)
{
    calls.push_back(Record(data, status));
    if (status->GetEventCode() != hftp::DataReceived)
        return true;
    if (blocks == 0)
        headersAtFirstBlock = headers.size();
    body.append(data->GetData(), data->GetSize());
    largestBlock = std::max<std::size_t>(largestBlock, data->GetSize());
    // Compares the index from before the increment: with stopAtBlock 2 the third block answers
    // false, and a negative value never matches.
    return static_cast<int>(blocks++) != stopAtBlock;
}

bool RecordingObserver::OnHeader(hftp::IDownloadStatus* status)
{
    headers.push_back(Record(nullptr, status));
    return static_cast<int>(headers.size()) - 1 != stopAtHeader;
}

std::uint32_t RecordingObserver::GetMaxReceiveSpeed()
{
    ++speedQueries;
    return maxReceiveSpeed;
}

std::vector<Recorded> RecordingObserver::Events() const
{
    std::vector<Recorded> events;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(events),
                 [](const Recorded& call) { return call.code != hftp::DataReceived; });
    return events;
}

} // namespace test
} // namespace corvane
