#pragma once

// One measured figure per line, in the form that ./run bench collects into its summary:
//   [figure] WHERE KEY = VALUE (lower|higher is better): what was measured
// WHERE is where the program runs: native, or the wine of its Windows target.
#include <cstdarg>
#include <cstdio>

namespace corvane {
namespace bench {

enum class Better
{
    Lower,
    Higher
};

inline const char* Where()
{
#if defined(_WIN64)
    return "wine64";
#elif defined(_WIN32)
    return "wine32";
#else
    return "native";
#endif
}

// details is a printf format for the figure's explanation.
inline void Figure(const char* key, double value, Better better, const char* details, ...)
{
    std::printf("[figure] %s %s = %.3f (%s is better): ", Where(), key, value,
                better == Better::Lower ? "lower" : "higher");
    va_list arguments;
    va_start(arguments, details);
    std::vprintf(details, arguments);
    va_end(arguments);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace bench
} // namespace corvane
