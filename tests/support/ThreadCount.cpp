/*
 * Counts and names the threads of the current process, from a Toolhelp snapshot on Windows and
 * from the /proc/self/task directory elsewhere, so tests can compare counts before and after work
 * that starts threads. A baseline comes from BaselineThreadCount, and later counts go through
 * SettledThreadCount, which polls until the count matches or ten seconds pass.
 */
#include "tests/support/ThreadCount.h"

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <fstream>
#endif

namespace corvane {
namespace test {

#ifdef _WIN32
std::size_t ThreadCount()
{
    // The snapshot holds every thread in the system, so entries are filtered by owner process; a
    // failed snapshot counts as 0.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD process = GetCurrentProcessId();
    std::size_t count = 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    {
        if (entry.th32OwnerProcessID == process)
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

typedef HRESULT(WINAPI* GetThreadDescriptionFn)(HANDLE, PWSTR*);

// "id:name" of one thread, the name where the system has it.
std::string DescribeThread(DWORD id)
{
    std::string text = " " + std::to_string(id);
    // GetThreadDescription is looked up at run time, so where kernel32 lacks it only the id is
    // listed.
    const GetThreadDescriptionFn describe = reinterpret_cast<GetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!describe || !thread)
        return text;
    PWSTR name = 0;
    if (SUCCEEDED(describe(thread, &name)) && name) {
        text += ":";
        for (const wchar_t* c = name; *c; ++c)
            text += *c < 128 ? static_cast<char>(*c) : '?';
        LocalFree(name);
    }
    CloseHandle(thread);
    return text;
}

std::string ThreadNames()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return std::string();
    const DWORD process = GetCurrentProcessId();
    std::string names;
    THREADENTRY32 entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    {
        if (entry.th32OwnerProcessID == process)
            names += DescribeThread(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return names;
}
#else
std::size_t ThreadCount()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    std::size_t count = 0;
    while (const dirent* entry = readdir(tasks))
    {
        // Skips the "." and ".." entries; every other entry is one thread id.
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(tasks);
    return count;
}

std::string ThreadNames()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return std::string();
    std::string names;
    while (const dirent* entry = readdir(tasks))
    {
        std::string name;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        if (entry->d_name[0] != '.' && std::getline(comm, name))
            names += " " + name;
    }
    closedir(tasks);
    return names;
}
#endif

// A sanitizer's runtime starts a helper thread at the process's first thread: have it
// running before the count that later ones are compared with.
std::size_t BaselineThreadCount()
{
    // Starting and joining a throwaway thread makes the runtime start its helper now, so it is in
    // the baseline rather than showing up later as an extra thread.
    std::thread([] {}).join();
    return ThreadCount();
}

std::size_t SettledThreadCount(std::size_t expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms; the final count is returned even after the deadline, e.g. 5 when 4 was
    // expected, for the caller to compare.
    while (ThreadCount() != expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ThreadCount();
}

} // namespace test
} // namespace corvane
