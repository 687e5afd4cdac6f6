#include "tests/soak/ProcessUsage.h"

#include "tests/support/ProcessThreads.h"

#include <dirent.h>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_ASAN 1
#endif

#ifdef CORVANE_ASAN
// From AddressSanitizer's runtime.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace corvane {
namespace test {

namespace {

std::size_t DescriptorCount()
{
    DIR* descriptors = opendir("/proc/self/fd");
    if (!descriptors)
        return 0;
    std::size_t count = 0;
    while (const dirent* entry = readdir(descriptors)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(descriptors);
    // The directory stream's own descriptor was listed too.
    return count - 1;
}

// Freed blocks that AddressSanitizer keeps in quarantine are not counted as in use.
std::size_t HeapInUse()
{
#ifdef CORVANE_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

ProcessUsage CurrentUsage()
{
    return ProcessUsage{ThreadCount(), DescriptorCount(), HeapInUse(), ResidentBytes()};
}

} // namespace test
} // namespace corvane
