#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {

// What a progress text can tell about the download under way.
struct ProgressFacts
{
    std::uint64_t received = 0;
    // 0 while unknown.
    std::int64_t total = 0;
    // 0 while unknown.
    std::uint64_t bytesPerSecond = 0;
    std::wstring url;
    std::wstring path;
};

// Replaces the placeholders @PERCENT@, @RECEIVED@, @TOTAL@, @SPEED@, @REMAINING@, @URL@ and
// @FILE@ (the file's name) in `text`; sizes in bytes, KB, MB or GB, time in s or min.
std::wstring FormatProgressText(const std::wstring& text, const ProgressFacts& facts);

// The text shown when the script gives none.
std::wstring DefaultProgressText(const ProgressFacts& facts);

// 0 to 100; 0 while the total is unknown.
int ProgressPercent(const ProgressFacts& facts);

// The receiving speed over the last few seconds, from readings taken at most a few times a second.
class SpeedMeter
{
public:
    SpeedMeter();

    // Adds a reading taken at `milliseconds` on a steady clock; a count lower than the last one
    // starts a new download.
    void Add(std::uint64_t received, std::uint64_t milliseconds);
    // Bytes per second; 0 until two readings a moment apart exist.
    std::uint64_t BytesPerSecond() const;

private:
    struct Sample
    {
        std::uint64_t received;
        std::uint64_t milliseconds;
    };
    static const std::size_t Capacity = 32;
    // The readings of the last few seconds, oldest first.
    Sample samples[Capacity];
    std::size_t count;
};

} // namespace corvane
