/*
 * Turns ProgressFacts into the bar's percentage and the window's text, and measures speed from
 * timed byte counts. FormatProgressText computes every placeholder's value first and then scans
 * the template once. DefaultProgressText picks its template by whether the total is known.
 * SpeedMeter keeps a small array of samples, oldest first, and takes the rate from the first and
 * last.
 */
#include "plugin/ui/ProgressText.h"

#include <algorithm>

#include "plugin/text/Text.h"

namespace corvane {

namespace {

const std::uint64_t Kilo = 1024;
const wchar_t* const Unknown = L"unknown";
// Readings older than this no longer count towards the speed.
const std::uint64_t SpeedWindowMilliseconds = 3000;

// One decimal, rounded to the nearest tenth.
std::wstring FormatTenths(std::uint64_t value, std::uint64_t unit)
{
    // Example in KB: for 1536 bytes, (15360 + 512) / 1024 = 15 tenths, which shows as "1.5".
    const std::uint64_t tenths = (value * 10 + unit / 2) / unit;
    return NumberText(tenths / 10) + L"." + NumberText(tenths % 10);
}

std::wstring FormatSize(std::uint64_t bytes)
{
    static const wchar_t* const Units[] = {L" KB", L" MB", L" GB"};
    if (bytes < Kilo)
        return NumberText(bytes) + L" bytes";
    std::uint64_t unit = Kilo;
    int index = 0;
    // Grows the unit while the next unit still fits, stopping at GB. For 3 x 1024^2 bytes the unit
    // becomes 1024^2 with index 1, giving "3.0 MB".
    for (; index < 2 && bytes >= unit * Kilo; ++index)
        unit *= Kilo;
    return FormatTenths(bytes, unit) + Units[index];
}

std::wstring FormatDuration(std::uint64_t seconds)
{
    if (seconds < 60)
        return NumberText(seconds) + L" s";
    // Minutes are rounded to the nearest whole minute: 89 s gives 1 min and 90 s gives 2 min.
    return NumberText((seconds + 30) / 60) + L" min";
}

std::wstring FileName(const std::wstring& path)
{
    // Both separators count, so a path with backslashes or forward slashes gives its last part; a
    // trailing separator gives an empty name.
    const std::wstring::size_type slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring Remaining(const ProgressFacts& facts)
{
    // An unknown total, or a speed not yet measured, gives "unknown" and avoids dividing by zero.
    if (facts.total <= 0 || facts.bytesPerSecond == 0)
        return Unknown;
    const std::uint64_t total = static_cast<std::uint64_t>(facts.total);
    // When more has been received than the stated total, nothing is counted as left, which gives
    // "0 s".
    const std::uint64_t left = total > facts.received ? total - facts.received : 0;
    // Rounded to the nearest second: 10,500,000 bytes left at 1,000,000 bytes per second gives
    // (10,500,000 + 500,000) / 1,000,000 = 11 s.
    return FormatDuration((left + facts.bytesPerSecond / 2) / facts.bytesPerSecond);
}

} // namespace

int ProgressPercent(const ProgressFacts& facts)
{
    // permille is capped at 1000 before dividing, so 457 gives 45 and 1200 gives 100.
    if (facts.total <= 0)
        return static_cast<int>(std::min(facts.permille, 1000u) / 10);
    const std::uint64_t total = static_cast<std::uint64_t>(facts.total);
    // Past 2^57 bytes the multiplication would overflow; such sizes are counted in KB.
    const std::uint64_t percent =
        total > (1ull << 57) ? (facts.received >> 10) * 100 / (total >> 10) : facts.received * 100 / total;
    return static_cast<int>(std::min<std::uint64_t>(percent, 100));
}

std::wstring FormatProgressText(const std::wstring& text, const ProgressFacts& facts)
{
    const struct
    {
        const wchar_t* placeholder;
        std::wstring value;
    } values[] = {
        {L"@PERCENT@", NumberText(ProgressPercent(facts))},
        {L"@RECEIVED@", FormatSize(facts.received)},
        {L"@TOTAL@", facts.total > 0 ? FormatSize(static_cast<std::uint64_t>(facts.total)) : Unknown},
        {L"@SPEED@", facts.bytesPerSecond > 0 ? FormatSize(facts.bytesPerSecond) + L"/s" : Unknown},
        {L"@REMAINING@", Remaining(facts)},
        {L"@URL@", WithoutUserInfo(facts.url)},
        {L"@FILE@", FileName(facts.path)},
        {L"@FILESDONE@", NumberText(facts.filesDone)},
        {L"@FILES@", NumberText(facts.files)},
    };
    // One pass, so that a value holding a placeholder's name is not replaced again.
    std::wstring out;
    std::wstring::size_type at = 0;
    while (at < text.size()) {
        bool replaced = false;
        for (const auto& v : values) {
            const std::wstring name(v.placeholder);
            // Near the end of the text, compare sees fewer characters than the name and reports a
            // mismatch, so a cut-off placeholder is copied as it stands.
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
    // Without a total, the percentage, the total and the time left would only say unknown, so this
    // template leaves them out.
    if (facts.total <= 0)
        return FormatProgressText(L"Downloading @FILE@\n@RECEIVED@ at @SPEED@", facts);
    return FormatProgressText(
        L"Downloading @FILE@\n@RECEIVED@ of @TOTAL@ (@PERCENT@%) at @SPEED@, @REMAINING@ left", facts);
}

SpeedMeter::SpeedMeter() : samples(), count(0)
{
}

void SpeedMeter::Add(std::uint64_t received, std::uint64_t milliseconds)
{
    // A count lower than the last reading clears every sample. The rate is then never taken across
    // the reset, where the subtraction in BytesPerSecond would wrap.
    if (count > 0 && received < samples[count - 1].received)
        count = 0;
    std::size_t keep = 0;
    // Drops readings older than 3 s but keeps at least one old reading. After a 10 s pause, the
    // rate therefore spans from the last reading before the pause to the new one.
    while (keep < count && milliseconds - samples[keep].milliseconds > SpeedWindowMilliseconds &&
           count - keep > 1)
        ++keep;
    // When all 32 readings are still recent, the oldest is dropped so that the new one fits.
    if (count - keep == Capacity)
        ++keep;
    // Shifts the kept readings to the front, so that index 0 stays the oldest.
    std::copy(samples + keep, samples + count, samples);
    count -= keep;
    samples[count++] = Sample{received, milliseconds};
}

std::uint64_t SpeedMeter::BytesPerSecond() const
{
    if (count < 2 || samples[count - 1].milliseconds <= samples[0].milliseconds)
        return 0;
    // Example: 0 bytes at 1000 ms and 600000 bytes at 2500 ms give 600000 * 1000 / 1500 = 400000
    // bytes per second.
    return (samples[count - 1].received - samples[0].received) * 1000 /
           (samples[count - 1].milliseconds - samples[0].milliseconds);
}

} // namespace corvane
