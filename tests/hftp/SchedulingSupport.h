#pragma once

#include "hftp/IObserver.h"

#include <boost/optional.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>
#include <cstdint>
#include <curl/curl.h>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace test {

// A terminal event as an observer saw it.
struct Terminal
{
    int code;
    std::uint32_t size;
    bool hasData;
    int http;
    boost::optional<CURLcode> curl;
};

// Records a transfer from any thread and lets the test wait for it: the body, the terminal
// events and every thread an observer call came from.
class EndObserver : public hftp::IObserver
{
public:
    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override;
    bool OnHeader(hftp::IDownloadStatus* status) override;

    void WaitForEnd();
    void WaitForHeader();
    // Until that many body bytes have come, or the transfer has ended.
    void WaitForBody(std::size_t size);

    std::vector<Terminal> Terminals();
    std::string Body();
    std::set<boost::thread::id> Threads();

private:
    boost::mutex mutex;
    boost::condition_variable changed;
    std::vector<Terminal> terminals;
    std::string body;
    bool headerSeen = false;
    std::set<boost::thread::id> threads;
};

// Waits, polling, until condition holds or about 30 s have gone; answers the last result.
// For facts the system settles a moment after the call that caused them (a joined thread
// leaves the process's thread list shortly after it has ended).
bool WaitUntil(const std::function<bool()>& condition);

// Threads of this process, all of them or those that carry a name (as the system keeps it:
// Linux shortens names to 15 characters).
int CountThreads();
int CountThreadsNamed(const std::string& name);
// Threads of this process at the idle scheduling level (SCHED_IDLE, THREAD_PRIORITY_IDLE).
int CountIdleThreads();

// The threads the transfer library's pooled services use.
int CountLibraryThreads();

// ASCII text as wide text.
inline std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The id of the shared worker's thread (starting that worker when there is none).
boost::thread::id SharedWorkerThread();

} // namespace test
} // namespace corvane
