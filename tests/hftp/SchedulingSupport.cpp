/*
 * Provides test helpers: an observer that records a transfer's events, a polling wait, counters
 * over the process's thread list, and a probe for the shared worker's thread. Observer calls may
 * come on any thread. Each call updates shared state under one mutex and wakes every waiter
 * through one condition variable. Each Wait method blocks until its own condition holds or any
 * terminal event arrives. The accessors return copies taken under the lock.
 */
#include "tests/hftp/SchedulingSupport.h"

#include "hftp/EventCode.h"
#include "hftp/detail/PooledService.h"
#include "tests/support/ProcessThreads.h"

#include <boost/thread/locks.hpp>
#include <chrono>
#include <future>
#include <thread>

namespace corvane {
namespace test {

namespace {

typedef boost::unique_lock<boost::mutex> Lock;

// The name as the system keeps it: Linux shortens names to 15 characters.
std::string Shorten(const std::string& name)
{
#ifdef _WIN32
    return name;
#else
    return name.substr(0, 15);
#endif
}

} // namespace

bool EndObserver::OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status)
{
    Lock lock(mutex);
    // Records the thread of every observer call, so a test can check which threads delivered them.
    threads.insert(boost::this_thread::get_id());
    // DataReceived blocks add to the body, and any other code counts as terminal. A terminal event
    // keeps its size, whether data came with it, and the HTTP and curl codes.
    if (status->GetEventCode() == hftp::DataReceived)
        body.append(data->GetData(), data->GetSize());
    else
        terminals.push_back(Terminal{status->GetEventCode(), data->GetSize(), data->GetData() != nullptr,
                                     status->GetHttpCode(), status->GetCurlCode()});
    // Uses notify_all because waiters for the header, the body and the end share this one
    // variable.
    changed.notify_all();
    return true;
}

bool EndObserver::OnHeader(hftp::IDownloadStatus*)
{
    Lock lock(mutex);
    threads.insert(boost::this_thread::get_id());
    headerSeen = true;
    changed.notify_all();
    return true;
}

void EndObserver::WaitForEnd()
{
    Lock lock(mutex);
    while (terminals.empty())
        changed.wait(lock);
}

void EndObserver::WaitForHeader()
{
    Lock lock(mutex);
    // A terminal event also ends the wait, so a transfer that fails before any header does not
    // block forever.
    while (!headerSeen && terminals.empty())
        changed.wait(lock);
}

void EndObserver::WaitForBody(std::size_t size)
{
    Lock lock(mutex);
    while (body.size() < size && terminals.empty())
        changed.wait(lock);
}

std::vector<Terminal> EndObserver::Terminals()
{
    Lock lock(mutex);
    return terminals;
}

std::string EndObserver::Body()
{
    Lock lock(mutex);
    return body;
}

std::set<boost::thread::id> EndObserver::Threads()
{
    Lock lock(mutex);
    return threads;
}

bool WaitUntil(const std::function<bool()>& condition)
{
    const std::chrono::steady_clock::time_point deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Makes one last check after the deadline, so a condition that came true during the final
    // sleep still answers true.
    return condition();
}

int CountThreads()
{
    return static_cast<int>(ProcessThreads().size());
}

int CountThreadsNamed(const std::string& name)
{
    int count = 0;
    for (const ThreadFacts& facts : ProcessThreads())
        count += facts.name == Shorten(name) ? 1 : 0;
    return count;
}

int CountIdleThreads()
{
    int count = 0;
    for (const ThreadFacts& facts : ProcessThreads())
        count += facts.idle ? 1 : 0;
    return count;
}

int CountLibraryThreads()
{
    return CountThreadsNamed("AOTL::WorkerThread") + CountThreadsNamed("hftp::ServicesManager");
}

boost::thread::id SharedWorkerThread()
{
    std::promise<boost::thread::id> id;
    std::future<boost::thread::id> answer = id.get_future();
    // Captures the promise by reference, which holds because get() blocks until the worker has run
    // the job.
    hftp::detail::PooledService::PostToSharedWorker([&id] { id.set_value(boost::this_thread::get_id()); });
    return answer.get();
}

} // namespace test
} // namespace corvane
