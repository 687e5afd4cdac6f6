/*
 * Lists this process's threads with a name and whether they run at idle priority, and builds on
 * that the counts the reliability tests compare: BaselineThreadCount before work starts and
 * SettledThreadCount after it, which polls until the count matches or ten seconds pass. Windows
 * reads a Toolhelp snapshot and queries each thread by id; other platforms read /proc/self/task
 * and each thread's comm file.
 */
#include "tests/support/ProcessThreads.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <fstream>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace corvane {
namespace test {

namespace {

#ifdef _WIN32
typedef HRESULT(WINAPI* GetThreadDescriptionFn)(HANDLE, PWSTR*);

// GetThreadDescription exists only from Windows 10 1607 on, so it is looked up at run time.
std::string NameOf(HANDLE thread)
{
    const GetThreadDescriptionFn describe = reinterpret_cast<GetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    PWSTR description = nullptr;
    if (!describe || FAILED(describe(thread, &description)) || !description)
        return std::string();
    std::string name;
    // Non-ASCII characters become '?', since the name serves only failure messages.
    for (const wchar_t* c = description; *c; ++c)
        name += *c < 128 ? static_cast<char>(*c) : '?';
    // The description is allocated by the system and released here with LocalFree.
    LocalFree(description);
    return name;
}

ThreadFacts FactsOf(DWORD id)
{
    ThreadFacts facts = {std::string(), false};
    // A thread that ended since the snapshot cannot be opened; it is still listed, with an empty
    // name and idle false.
    const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!thread)
        return facts;
    facts.name = NameOf(thread);
    facts.idle = GetThreadPriority(thread) == THREAD_PRIORITY_IDLE;
    CloseHandle(thread);
    return facts;
}

unsigned long CurrentSystemThreadId()
{
    return GetCurrentThreadId();
}

// The identifiers of this process's threads.
std::vector<DWORD> ThreadIds()
{
    std::vector<DWORD> ids;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    const DWORD process = GetCurrentProcessId();
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process)
            ids.push_back(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return ids;
}

bool Listed(unsigned long id)
{
    const std::vector<DWORD> ids = ThreadIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
#else
ThreadFacts FactsOf(const char* id)
{
    ThreadFacts facts = {std::string(), false};
    std::ifstream comm(std::string("/proc/self/task/") + id + "/comm");
    std::getline(comm, facts.name);
    // The directory name is the thread id, which sched_getscheduler accepts in place of a process
    // id; a thread gone since the listing yields an empty name and idle false.
    facts.idle = sched_getscheduler(std::stoi(id)) == SCHED_IDLE;
    return facts;
}

unsigned long CurrentSystemThreadId()
{
    return static_cast<unsigned long>(syscall(SYS_gettid));
}

bool Listed(unsigned long id)
{
    // The task directory exists exactly while the thread is listed, which is what
    // BaselineThreadCount waits on.
    return access(("/proc/self/task/" + std::to_string(id)).c_str(), F_OK) == 0;
}
#endif

// Polls until done() holds or ten seconds have gone.
void WaitForUpTo10Seconds(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // done() is checked before the deadline, so it is always called at least once.
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

#ifdef _WIN32
std::vector<ThreadFacts> ProcessThreads()
{
    std::vector<ThreadFacts> found;
    for (const DWORD id : ThreadIds())
        found.push_back(FactsOf(id));
    return found;
}
#else
std::vector<ThreadFacts> ProcessThreads()
{
    std::vector<ThreadFacts> found;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return found;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.')
            found.push_back(FactsOf(entry->d_name));
    }
    closedir(tasks);
    return found;
}
#endif

std::size_t ThreadCount()
{
    return ProcessThreads().size();
}

std::string ThreadNames()
{
    std::string names;
    for (const ThreadFacts& facts : ProcessThreads())
        names += " " + (facts.name.empty() ? std::string("(unnamed)") : facts.name);
    return names;
}

// A sanitizer's runtime starts a helper thread at the process's first thread: have it
// running before the count that later ones are compared with. The thread that starts it is
// still listed for a moment after its join, and must not be counted.
std::size_t BaselineThreadCount()
{
    unsigned long starter = 0;
    // The lambda writes starter on the new thread; join makes that write visible before it is
    // read.
    std::thread([&starter] { starter = CurrentSystemThreadId(); }).join();
    WaitForUpTo10Seconds([starter] { return !Listed(starter); });
    return ThreadCount();
}

std::size_t SettledThreadCount(std::size_t expected)
{
    // On timeout the current count is returned anyway, so the caller's comparison reports the
    // difference.
    WaitForUpTo10Seconds([expected] { return ThreadCount() == expected; });
    return ThreadCount();
}

} // namespace test
} // namespace corvane
