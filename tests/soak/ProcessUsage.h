#pragma once

#include <cstddef>

namespace corvane {
namespace test {

// What this process holds right now.
struct ProcessUsage
{
    std::size_t threads;
    std::size_t descriptors;
    // Heap bytes handed out and not yet given back, as the allocator in use counts them.
    std::size_t heap;
    // Resident set size in bytes.
    std::size_t resident;
};

ProcessUsage CurrentUsage();

} // namespace test
} // namespace corvane
