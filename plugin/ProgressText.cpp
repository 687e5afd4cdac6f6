/*
 * Builds the text shown while a download runs, replacing placeholders with values taken from
 * ProgressFacts. Sizes, durations and the file name are formatted by helpers, and the total and
 * speed read "unknown" while they are zero or less. SpeedMeter keeps timestamped received counts
 * from about the last three seconds and gives the rate between its oldest and newest reading.
 */
#include "plugin/ProgressText.h"

#include <cstdio>


namespace {

const std::uint64_t Kilo = 1024;
const wchar_t* const Unknown = L"unknown";
// Readings older than this no longer count towards the speed.
const std::chrono::seconds SpeedWindow(3);

// 1023 gives "1023 bytes" and 1536 gives "1.5 KB". GB is the largest unit, so 5000 GB stays
// "5000.0 GB".
std::wstring FormatSize(double bytes)
{
    static const wchar_t* const Units[] = {L"KB", L"MB", L"GB"};
    if (bytes < Kilo)
        return std::to_wstring(static_cast<std::uint64_t>(bytes)) + L" bytes";
    int unit = 0;
    bytes /= Kilo;
    for (; bytes >= Kilo && unit < 2; ++unit)
        bytes /= Kilo;
    wchar_t text[32];
    std::swprintf(text, sizeof text / sizeof *text, L"%.1f %ls", bytes, Units[unit]);
    return text;
}

std::wstring FormatDuration(double seconds)
{
    // Rounded to the nearest whole unit: 59.6 s gives "60 s", and 90 s gives 1.5 + 0.5, that is "2
    // min".
    if (seconds < 60)
        return std::to_wstring(static_cast<long long>(seconds + 0.5)) + L" s";
    return std::to_wstring(static_cast<long long>(seconds / 60 + 0.5)) + L" min";
}

std::wstring FileName(const std::wstring& path)
{
    // Both kinds of separator count, so "C:\a/b.zip" gives "b.zip".
    const std::wstring::size_type slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring Remaining(const ProgressFacts& facts)
{
    if (facts.total <= 0 || facts.bytesPerSecond <= 0)
        return Unknown;
    // More received than the total gives "0 s" rather than a negative time.
    const double left = static_cast<double>(facts.total) - static_cast<double>(facts.received);
    return FormatDuration(left > 0 ? left / facts.bytesPerSecond : 0);
}

} // namespace

int ProgressPercent(const ProgressFacts& facts)
{
    if (facts.total <= 0)
        return 0;
    // Capped at 100 when more than the total arrives: 150 of 100 gives 150, shown as 100.
    const std::uint64_t percent = facts.received * 100 / static_cast<std::uint64_t>(facts.total);
    return percent > 100 ? 100 : static_cast<int>(percent);
}

std::wstring FormatProgressText(const std::wstring& text, const ProgressFacts& facts)
{
    const struct
    {
        const wchar_t* placeholder;
        std::wstring value;
    } values[] = {
        {L"@PERCENT@", std::to_wstring(ProgressPercent(facts))},
        {L"@RECEIVED@", FormatSize(static_cast<double>(facts.received))},
        {L"@TOTAL@", facts.total > 0 ? FormatSize(static_cast<double>(facts.total)) : Unknown},
        {L"@SPEED@", facts.bytesPerSecond > 0 ? FormatSize(facts.bytesPerSecond) + L"/s" : Unknown},
        {L"@REMAINING@", Remaining(facts)},
        {L"@URL@", facts.url},
        {L"@FILE@", FileName(facts.path)},
    };
    // One pass, so that a value holding a placeholder's name is not replaced again.
    std::wstring out;
    // At each position every placeholder is tried; where none matches, one character is copied, so
    // "@@PERCENT@" keeps the first '@' and replaces the rest.
    std::wstring::size_type at = 0;
    while (at < text.size()) {
        bool replaced = false;
        for (const auto& v : values) {
            const std::wstring name(v.placeholder);
            if (text.compare(at, name.size(), name) == 0) {
                out += v.value;
                at += name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[at++];
    }
    return out;
}

std::wstring DefaultProgressText(const ProgressFacts& facts)
{
    if (facts.total <= 0)
        return FormatProgressText(L"Downloading @FILE@\n@RECEIVED@ at @SPEED@", facts);
    return FormatProgressText(
        L"Downloading @FILE@\n@RECEIVED@ of @TOTAL@ (@PERCENT@%) at @SPEED@, @REMAINING@ left", facts);
}

void SpeedMeter::Add(std::uint64_t received, Clock::time_point at)
{
    // A lower count than the last reading drops the old readings.
    if (!samples.empty() && received < samples.back().received)
        samples.clear();
    samples.push_back(Sample{received, at});
    // At least two readings stay even when both are old, so a stall still has a span to measure.
    // With readings at 0, 1, 2 and 3.5 s, the one at 0 is dropped and 1 to 3.5 s remains.
    while (samples.size() > 2 && at - samples.front().at > SpeedWindow)
        samples.pop_front();
}

double SpeedMeter::BytesPerSecond() const
{
    if (samples.size() < 2)
        return 0;
    const double seconds =
        std::chrono::duration<double>(samples.back().at - samples.front().at).count();
    if (seconds <= 0)
        return 0;
    // Bytes gained between the oldest and newest reading, divided by the time between them.
    return static_cast<double>(samples.back().received - samples.front().received) / seconds;
}
