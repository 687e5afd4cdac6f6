#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvane {
namespace test {

// One thread of this process: its name as the system keeps it (Linux shortens names to 15
// characters; empty where there is none) and whether it runs at the idle scheduling level
// (SCHED_IDLE, THREAD_PRIORITY_IDLE).
struct ThreadFacts
{
    std::string name;
    bool idle;
};

std::vector<ThreadFacts> ProcessThreads();

// Number of threads of this process right now.
std::size_t ThreadCount();
// Their names, for failure messages.
std::string ThreadNames();
// The count to compare later ones with, once the sanitizer runtimes have started their helpers.
std::size_t BaselineThreadCount();
// Waits up to ten seconds for the count to reach expected (a joined or detached thread can be
// listed for a moment after it has let go), then returns the count.
std::size_t SettledThreadCount(std::size_t expected);

} // namespace test
} // namespace corvane
