#pragma once

#include <cstddef>
#include <string>

namespace corvane {
namespace test {

// Number of threads of this process right now.
std::size_t ThreadCount();
// Their names where the platform tells them, for failure messages.
std::string ThreadNames();
// The count to compare later ones with, once the sanitizer runtimes have started their helpers.
std::size_t BaselineThreadCount();
// Waits up to ten seconds for the count to reach expected (a joined or detached thread can be
// listed for a moment after it has let go), then returns the count.
std::size_t SettledThreadCount(std::size_t expected);

} // namespace test
} // namespace corvane
