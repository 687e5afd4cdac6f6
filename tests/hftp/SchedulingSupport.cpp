#include "tests/hftp/SchedulingSupport.h"

#include "hftp/EventCode.h"
#include "hftp/detail/PooledService.h"

#include <boost/thread/locks.hpp>
#include <chrono>
#include <future>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <fstream>
#include <sched.h>
#endif

namespace corvane {
namespace test {

namespace {

typedef boost::unique_lock<boost::mutex> Lock;

#ifdef _WIN32

struct ThreadFacts
{
    std::string name;
    bool idle;
};

typedef HRESULT(WINAPI* GetDescription)(HANDLE, PWSTR*);

std::string NameOf(HANDLE thread)
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    GetDescription get = kernel ? reinterpret_cast<GetDescription>(
                                      reinterpret_cast<void*>(GetProcAddress(kernel, "GetThreadDescription")))
                                : nullptr;
    PWSTR description = nullptr;
    if (!get || FAILED(get(thread, &description)))
        return std::string();
    const std::wstring wide(description);
    LocalFree(description);
    return std::string(wide.begin(), wide.end());
}

std::vector<ThreadFacts> ProcessThreads()
{
    std::vector<ThreadFacts> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        ThreadFacts facts = {std::string(), false};
        if (HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID))
        {
            facts.name = NameOf(thread);
            facts.idle = GetThreadPriority(thread) == THREAD_PRIORITY_IDLE;
            CloseHandle(thread);
        }
        found.push_back(facts);
    }
    CloseHandle(snapshot);
    return found;
}

std::string Shorten(const std::string& name)
{
    return name;
}

#else

struct ThreadFacts
{
    std::string name;
    bool idle;
};

std::vector<ThreadFacts> ProcessThreads()
{
    std::vector<ThreadFacts> found;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return found;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        ThreadFacts facts = {std::string(), false};
        std::getline(comm, facts.name);
        facts.idle = sched_getscheduler(std::stoi(entry->d_name)) == SCHED_IDLE;
        found.push_back(facts);
    }
    closedir(tasks);
    return found;
}

std::string Shorten(const std::string& name)
{
    return name.substr(0, 15);
}

#endif

} // namespace

bool EndObserver::OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status)
{
    Lock lock(mutex);
    threads.insert(boost::this_thread::get_id());
    if (status->GetEventCode() == hftp::DataReceived)
        body.append(data->GetData(), data->GetSize());
    else
        terminals.push_back(Terminal{status->GetEventCode(), data->GetSize(), data->GetData() != nullptr,
                                     status->GetHttpCode(), status->GetCurlCode()});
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
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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
    hftp::detail::PooledService::PostToSharedWorker([&id] { id.set_value(boost::this_thread::get_id()); });
    return answer.get();
}

} // namespace test
} // namespace corvane
