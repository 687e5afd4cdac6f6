/*
 * Counts and names this process's threads, from a Toolhelp snapshot on Windows and from
 * /proc/self/task elsewhere; each function returns 0 or an empty string when its source cannot be
 * opened.
 */
#include "tests/reliability/ThreadCount.h"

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
    // The snapshot holds the threads of all processes, so each entry is filtered by its owner
    // below.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD process = GetCurrentProcessId();
    std::size_t count = 0;
    THREADENTRY32 entry;
    // dwSize must be set before Thread32First reads into the entry.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    {
        if (entry.th32OwnerProcessID == process)
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

std::string ThreadNames()
{
    return std::string();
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
        // Skips the "." and ".." entries; every other name is a thread id.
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

} // namespace test
} // namespace corvane
