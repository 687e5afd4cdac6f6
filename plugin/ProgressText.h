#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

// What a progress text can tell about the download under way.
struct ProgressFacts
{
    std::uint64_t received = 0;
    // 0 while unknown.
    std::int64_t total = 0;
    // 0 while unknown.
    double bytesPerSecond = 0;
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

// The receiving speed over the last few seconds.
class SpeedMeter
{
public:
    typedef std::chrono::steady_clock Clock;

    // Adds a reading; a count lower than the last one starts a new download.
    void Add(std::uint64_t received, Clock::time_point at);
    // Bytes per second; 0 until two readings a moment apart exist.
    double BytesPerSecond() const;

private:
    struct Sample
    {
        std::uint64_t received;
        Clock::time_point at;
    };
    std::deque<Sample> samples;
};
