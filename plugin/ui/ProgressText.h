#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {

// What a progress text can tell about the downloads under way: bytes over all of them, the
// address and file of the one that most recently advanced.
struct ProgressFacts
{
    std::uint64_t received = 0;
    // 0 while unknown.
    std::int64_t total = 0;
    std::size_t filesDone = 0;
    std::size_t files = 1;
    // How far the downloads are, 0 to 1000, when the total is unknown.
    unsigned permille = 0;
    // 0 while unknown.
    std::uint64_t bytesPerSecond = 0;
    std::wstring url;
    std::wstring path;
};

// Replaces the placeholders @PERCENT@, @RECEIVED@, @TOTAL@, @SPEED@, @REMAINING@, @URL@,
// @FILE@ (the file's name), @FILESDONE@ and @FILES@ in `text`; sizes in bytes, KB, MB or GB, time in s or
// min.
std::wstring FormatProgressText(const std::wstring& text, const ProgressFacts& facts);

// The text shown when the script gives none.
std::wstring DefaultProgressText(const ProgressFacts& facts);

// 0 to 100; while the total is unknown, how far the files are, each counting alike.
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
