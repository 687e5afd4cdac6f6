#pragma once

#include <cstddef>
#include <string>

namespace corvane {
namespace test {

// Number of threads of this process right now.
std::size_t ThreadCount();
// Their names where the platform tells them, for failure messages.
std::string ThreadNames();

} // namespace test
} // namespace corvane
