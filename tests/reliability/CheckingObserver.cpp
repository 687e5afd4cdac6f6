#include "tests/reliability/CheckingObserver.h"

#include "hftp/EventCode.h"
#include "hftp/detail/Service.h"

namespace corvane {
namespace test {

bool CheckingObserver::OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status)
{
    std::lock_guard<std::mutex> lock(mutex);
    Enter("event");
    const int code = status->GetEventCode();
    if (code == hftp::DataReceived) {
        const std::uint32_t size = data->GetSize();
        if (size == 0 || size > hftp::detail::Service::MaxBlockSize || !data->GetData())
            Violation("data block of " + std::to_string(size) + " bytes");
        else
            outcome.body.append(data->GetData(), size);
        ++outcome.blocks;
        return true;
    }
    if (code == hftp::Stopped)
        Violation("Stopped reached the observer");
    if (data->GetData() || data->GetSize() != 0)
        Violation("terminal event with data");
    ++outcome.terminals;
    outcome.code = code;
    outcome.curl = status->GetCurlCode();
    outcome.http = status->GetHttpCode();
    outcome.total = data->GetTotalSize();
    ended.notify_all();
    return true;
}

bool CheckingObserver::OnHeader(hftp::IDownloadStatus* status)
{
    std::lock_guard<std::mutex> lock(mutex);
    Enter("header");
    if (status->GetEventCode() != hftp::DataReceived || !status->GetLastHeader())
        Violation("header notification without its line");
    return static_cast<int>(outcome.headers++) != stopAtHeader;
}

bool CheckingObserver::WaitForEnd(std::chrono::seconds limit)
{
    std::unique_lock<std::mutex> lock(mutex);
    return ended.wait_for(lock, limit, [this] { return outcome.terminals > 0; });
}

Outcome CheckingObserver::Result() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return outcome;
}

void CheckingObserver::Enter(const char* call)
{
    outcome.threads.insert(std::this_thread::get_id());
    if (outcome.threads.size() > 1)
        Violation(std::string(call) + " on a second thread");
    if (outcome.terminals > 0)
        Violation(std::string(call) + " after the terminal event");
}

void CheckingObserver::Violation(const std::string& text)
{
    outcome.violations.push_back(text);
}

} // namespace test
} // namespace corvane
