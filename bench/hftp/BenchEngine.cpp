// One large body through Service::Perform with a counting observer, in the contract's 4096-byte
// blocks and in libcurl's whole reads, against a plain curl_easy_perform of the same URL, tuned
// and with libcurl's defaults, whose write function does nothing. All run alternately in the
// same process against the scenario server. The two block sizes give the cost of one data event.
#include "bench/support/Figure.h"
#include "bench/support/PlainCurl.h"
#include "hftp/EventCode.h"
#include "hftp/IObserver.h"
#include "hftp/ProxyInfo.h"
#include "hftp/detail/Service.h"
#include "tests/support/TestServer.h"

#include <boost/make_shared.hpp>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;

// 256 MiB is 268435456 bytes. The same number goes into the server path, so the server sends
// exactly this many bytes.
const std::uint64_t bodySize = 256ull * 1024 * 1024;
const int repetitions = 5;

// DataReceived events add to bytes and blocks. Every other event sets completed to whether that
// event was Completed, so the last non-data event decides the outcome.
class CountingObserver : public hftp::IObserver
{
public:
    explicit CountingObserver(std::uint32_t largestBlock) : largestBlock(largestBlock) {}

    std::uint32_t GetLargestBlock() override { return largestBlock; }

    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override
    {
        const int code = status->GetEventCode();
        if (code == hftp::DataReceived) {
            bytes += data->GetSize();
            ++blocks;
        } else
            completed = code == hftp::Completed;
        return true;
    }

    const std::uint32_t largestBlock;
    std::uint64_t bytes = 0;
    std::uint64_t blocks = 0;
    bool completed = false;
};

const std::uint32_t contractBlock = 4096;
// The largest 32-bit value, asked for so that no read libcurl delivers has to be split into
// smaller blocks.
const std::uint32_t wholeReads = 0xFFFFFFFFu;

// Seconds for one transfer through the engine; negative when it went wrong.
double Engine(const std::string& url, std::uint32_t largestBlock, std::uint64_t& blocks)
{
    const auto observer = boost::make_shared<CountingObserver>(largestBlock);
    const Clock::time_point start = Clock::now();
    {
        hftp::detail::Service service(url, observer, hftp::ProxyInfo(), "", "", 0, {});
        service.Perform();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    blocks = observer->blocks;
    // The result is -1 unless the transfer completed with exactly bodySize bytes. main treats any
    // negative value as a failed run.
    return observer->completed && observer->bytes == bodySize ? seconds : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Takes the vector by value and sorts that copy. With 5 values, index 2 is the median.
    return values[values.size() / 2];
}

double MiBPerSecond(double seconds)
{
    return bodySize / (1024.0 * 1024.0) / seconds;
}

} // namespace

int main()
{
    try {
        const std::string url = corvane::test::ServerUrl("/bytes/" + std::to_string(bodySize));
        using corvane::bench::PlainSeconds;
        using corvane::bench::PlainSettings;
        std::vector<double> engine, whole, tuned, defaults;
        // These are overwritten on every repetition, so the data-event figure uses the counts from
        // the last run only.
        std::uint64_t blocks = 0, reads = 0;
        for (int i = 0; i < repetitions; ++i) {
            engine.push_back(Engine(url, contractBlock, blocks));
            whole.push_back(Engine(url, wholeReads, reads));
            tuned.push_back(PlainSeconds(url, bodySize, PlainSettings::Tuned));
            defaults.push_back(PlainSeconds(url, bodySize, PlainSettings::Defaults));
            // Any failed transfer stops the bench with exit code 1 before any figure is reported.
            if (engine.back() < 0 || whole.back() < 0 || tuned.back() < 0 || defaults.back() < 0) {
                std::fprintf(stderr, "bench_engine: a transfer did not deliver the whole body\n");
                return 1;
            }
        }
        const double e = Median(engine), w = Median(whole), t = Median(tuned), d = Median(defaults);
        corvane::bench::Figure(
            "engine-vs-tuned", w / t, corvane::bench::Better::Lower,
            "256 MiB through Service::Perform in libcurl's whole reads (%.0f MiB/s, %.3f s, "
            "%llu reads) / plain curl_easy_perform with a 512 KiB buffer (%.0f MiB/s, %.3f s), "
            "time ratio",
            MiBPerSecond(w), w, static_cast<unsigned long long>(reads), MiBPerSecond(t), t);
        corvane::bench::Figure(
            "engine-4096-vs-tuned", e / t, corvane::bench::Better::Lower,
            "256 MiB through Service::Perform in 4096-byte blocks (%.0f MiB/s, %.3f s, %llu "
            "blocks) / the same plain curl_easy_perform, time ratio",
            MiBPerSecond(e), e, static_cast<unsigned long long>(blocks));
        // The extra time of 4096-byte blocks over whole reads, divided by the extra events, in
        // microseconds. For example, 268435456/4096 = 65536 blocks against 16384 reads gives 49152
        // extra events; 0.05 s more then costs about 1.02 microseconds each.
        corvane::bench::Figure("data-event-cost", (e - w) / static_cast<double>(blocks - reads) * 1e6,
                               corvane::bench::Better::Lower,
                               "microseconds one more data event costs: the time 4096-byte blocks add to "
                               "whole reads, per extra event");
        corvane::bench::Figure(
            "engine-vs-plain", w / d, corvane::bench::Better::Lower,
            "256 MiB through Service::Perform in whole reads / plain curl_easy_perform with "
            "libcurl's defaults (%.0f MiB/s, %.3f s), time ratio",
            MiBPerSecond(d), d);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_engine: %s\n", error.what());
        return 1;
    }
}
