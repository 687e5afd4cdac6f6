#pragma once

#include <cstdint>

namespace corvane {

// Whoever shows one download's progress. Told of each new whole percentage on the transfer's
// worker thread, so it must only hand the figure on.
class IProgressSink
{
public:
    virtual ~IProgressSink() {}

    // False when the figure did not get through; the next block offers it again.
    virtual bool ShowPercent(std::int32_t percent) = 0;
};

} // namespace corvane
