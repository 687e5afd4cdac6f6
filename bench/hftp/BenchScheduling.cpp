// Pooled transfers against the same work done without the pool, in one run against the
// scenario server:
// (a) one 256 MiB body: pooled, as a loner, and through a plain curl_easy_perform, tuned and
//     with libcurl's defaults;
// (b) 200 bodies of 64 KiB at once: pooled, and driven by one thread with curl_multi_poll; the
//     pool cold (created for the round and torn down after it, as the plug-in has it) and warm;
// (c) the idle cost of the services manager: the process's CPU time while it holds one idle
//     manager for 10 s, after a pooled transfer has run and been released.
#include "bench/support/Figure.h"
#include "bench/support/PlainCurl.h"
#include "hftp/EventCode.h"
#include "hftp/IObserver.h"
#include "hftp/ServiceFactory.h"
#include "hftp/TearDownProcessObjects.h"
#include "tests/support/TestServer.h"

#include <algorithm>
#include <boost/make_shared.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <curl/curl.h>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

typedef std::chrono::steady_clock Clock;

// 268435456 bytes, the body of each large transfer.
const std::uint64_t largeSize = 256ull * 1024 * 1024;
const std::uint64_t smallSize = 64 * 1024;
const int smallCount = 200;
const int largeRepetitions = 5;
const int smallRepetitions = 5;
// Length of the sleep during which idle CPU time is measured.
const int idleSeconds = 10;

// Block bounds an observer may ask for: libcurl's reads whole, as the plug-in's observers take
// them, and the contract's bound for observers that do not ask for more.
const std::uint32_t wholeReads = 0xFFFFFFFFu;
const std::uint32_t contractBlock = 4096;

// Counts the body and tells when the transfer has ended.
class CountingObserver : public hftp::IObserver
{
public:
    // The default asks for whole reads, as the pooled, loner and many-transfer runs use.
    explicit CountingObserver(std::uint32_t largestBlock = wholeReads) : largestBlock(largestBlock) {}

    std::uint32_t GetLargestBlock() override { return largestBlock; }

    // Data events add to bytes without the mutex. WaitForEnd reads bytes only after taking the
    // same mutex under which the end event set ended.
    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override
    {
        const int code = status->GetEventCode();
        if (code == hftp::DataReceived) {
            bytes += data->GetSize();
            return true;
        }
        boost::lock_guard<boost::mutex> lock(mutex);
        completed = code == hftp::Completed;
        ended = true;
        changed.notify_all();
        return true;
    }

    // True when the whole body of that size arrived and the transfer completed.
    bool WaitForEnd(std::uint64_t size)
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        while (!ended)
            changed.wait(lock);
        // The result is false when the transfer ended but did not complete, or when a different
        // number of bytes arrived.
        return completed && bytes == size;
    }

private:
    const std::uint32_t largestBlock;
    std::uint64_t bytes = 0;
    boost::mutex mutex;
    boost::condition_variable changed;
    bool ended = false;
    bool completed = false;
};

typedef boost::shared_ptr<CountingObserver> ObserverPtr;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Check(bool whole, const char* what)
{
    if (!whole)
        throw std::runtime_error(std::string(what) + " did not deliver the whole body");
}

// Each char becomes one wchar_t, which keeps ASCII text, such as these server URLs, as it is.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Takes the vector by value and sorts that copy. With 5 values, index 2 is the median.
    return values[values.size() / 2];
}

// The time covers creating the service, the whole transfer and releasing the service.
double Pooled(const std::string& url, std::uint32_t largestBlock = wholeReads)
{
    const Clock::time_point start = Clock::now();
    const ObserverPtr observer = boost::make_shared<CountingObserver>(largestBlock);
    boost::shared_ptr<hftp::IService> service =
        hftp::ServiceFactory().CreatePooledService(Wide(url), observer, nullptr, L"", L"", 0, {});
    Check(observer->WaitForEnd(largeSize), "the pooled service");
    // The service is released before the clock stops, so its release counts in the pooled time.
    service.reset();
    return Since(start);
}

double Loner(const std::string& url)
{
    const Clock::time_point start = Clock::now();
    const ObserverPtr observer = boost::make_shared<CountingObserver>();
    boost::shared_ptr<hftp::IService> service =
        hftp::ServiceFactory().CreateLonerService(Wide(url), observer, nullptr, L"", L"", 0, {});
    // Wait returns before the service is released. The observer is checked only afterwards, and
    // WaitForEnd returns at once if the end event has already come.
    service->Wait();
    service.reset();
    Check(observer->WaitForEnd(largeSize), "the loner service");
    return Since(start);
}

double Plain(const std::string& url, corvane::bench::PlainSettings settings)
{
    const double seconds = corvane::bench::PlainSeconds(url, largeSize, settings);
    // PlainSeconds returns a negative value for a failed transfer, which becomes an exception
    // here.
    Check(seconds >= 0, "curl_easy_perform");
    return seconds;
}

// Cold: the round ends with the teardown that follows every download of the plug-in, so the
// next round starts without a pool.
double ManyPooled(const std::string& url, bool cold)
{
    // All 200 services are created before the code waits on any of them, so the transfers run at
    // the same time under one factory.
    const Clock::time_point start = Clock::now();
    hftp::ServiceFactory factory;
    std::vector<ObserverPtr> observers;
    std::vector<boost::shared_ptr<hftp::IService>> services;
    for (int i = 0; i < smallCount; ++i) {
        observers.push_back(boost::make_shared<CountingObserver>());
        services.push_back(
            factory.CreatePooledService(Wide(url), observers.back(), nullptr, L"", L"", 0, {}));
    }
    for (const ObserverPtr& observer : observers)
        Check(observer->WaitForEnd(smallSize), "a pooled service");
    // Every service is released before the teardown, and the teardown is timed as part of a cold
    // round.
    services.clear();
    if (cold)
        hftp::TearDownProcessObjects();
    return Since(start);
}

// The same transfers with libcurl's default buffer, on one thread that waits for the sockets.
double ManyPolled(const std::string& url)
{
    const Clock::time_point start = Clock::now();
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> handles;
    for (int i = 0; i < smallCount; ++i) {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &corvane::bench::DiscardBody);
        curl_multi_add_handle(multi, easy);
        handles.push_back(easy);
    }
    // Starts at smallCount so the loop is entered before the first curl_multi_perform reports the
    // real number.
    int running = smallCount;
    int completed = 0;
    while (running > 0) {
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued))
            completed += message->msg == CURLMSG_DONE && message->data.result == CURLE_OK ? 1 : 0;
        // Polls only while transfers remain, waiting up to 1000 ms for socket activity, so the
        // thread does not spin.
        if (running > 0)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (CURL* easy : handles) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
    curl_multi_cleanup(multi);
    Check(completed == smallCount, "curl_multi_poll");
    return Since(start);
}

// User and kernel time of the whole process so far.
double ProcessCpuSeconds()
{
#ifdef _WIN32
    // FILETIME counts 100-nanosecond ticks, hence the division by 1e7. For example, 25000000 ticks
    // is 2.5 s.
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return (ticks(kernel) + ticks(user)) / 1e7;
#else
    // Adds user and system time, whole seconds plus microseconds. For example, 1 s 200000 us plus
    // 0 s 300000 us gives 1.5 s.
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

void CompareLarge()
{
    const std::string url = corvane::test::ServerUrl("/bytes/" + std::to_string(largeSize));
    std::vector<double> pooled, pooledBlocks, loner, tuned, defaults;
    // The five kinds of transfer take turns in each repetition, so drift over the run affects them
    // alike.
    for (int i = 0; i < largeRepetitions; ++i) {
        pooled.push_back(Pooled(url));
        pooledBlocks.push_back(Pooled(url, contractBlock));
        loner.push_back(Loner(url));
        tuned.push_back(Plain(url, corvane::bench::PlainSettings::Tuned));
        defaults.push_back(Plain(url, corvane::bench::PlainSettings::Defaults));
    }
    // The teardown after the last pooled run leaves no pool behind for the following parts.
    hftp::TearDownProcessObjects();
    // Each value is the median of its five runs. Every figure below divides one median by another,
    // so a ratio below 1 means the first side took less time.
    const double p = Median(pooled), b = Median(pooledBlocks), l = Median(loner), t = Median(tuned),
                 d = Median(defaults);
    const double mib = largeSize / (1024.0 * 1024.0);
    using corvane::bench::Better;
    using corvane::bench::Figure;
    Figure("pooled-vs-tuned", p / t, Better::Lower,
           "256 MiB pooled (%.2f s, %.0f MiB/s) / plain curl_easy_perform with a 512 KiB buffer (%.2f s, "
           "%.0f MiB/s), time ratio",
           p, mib / p, t, mib / t);
    Figure("pooled-4096-vs-tuned", b / t, Better::Lower,
           "256 MiB pooled in 4096-byte blocks (%.2f s, %.0f MiB/s) / the same plain curl_easy_perform, time "
           "ratio",
           b, mib / b);
    Figure(
        "loner-vs-tuned", l / t, Better::Lower,
        "256 MiB as a loner (%.2f s, %.0f MiB/s) / plain curl_easy_perform with a 512 KiB buffer, time ratio",
        l, mib / l);
    Figure(
        "pooled-vs-plain", p / d, Better::Lower,
        "256 MiB pooled / plain curl_easy_perform with libcurl's defaults (%.2f s, %.0f MiB/s), time ratio",
        d, mib / d);
    Figure("loner-vs-plain", l / d, Better::Lower,
           "256 MiB as a loner / plain curl_easy_perform with libcurl's defaults, time ratio");
    Figure("pooled-vs-loner", p / l, Better::Lower, "256 MiB pooled / as a loner, time ratio");
}

void CompareMany()
{
    const std::string url = corvane::test::ServerUrl("/bytes/" + std::to_string(smallSize));
    // Tearing down first means the first cold round starts without a pool left over from an
    // earlier part.
    hftp::TearDownProcessObjects();
    std::vector<double> cold, warm, polled;
    for (int i = 0; i < smallRepetitions; ++i) {
        cold.push_back(ManyPooled(url, true));
        polled.push_back(ManyPolled(url));
    }
    // This round is not recorded. It builds the pool without tearing it down, so every recorded
    // warm round finds the pool already there.
    ManyPooled(url, false);
    for (int i = 0; i < smallRepetitions; ++i)
        warm.push_back(ManyPooled(url, false));
    // Removes the pool the warm rounds kept, before the idle part runs.
    hftp::TearDownProcessObjects();
    const double c = Median(cold), w = Median(warm), r = Median(polled);
    using corvane::bench::Better;
    using corvane::bench::Figure;
    Figure(
        "many-pooled-cold-vs-polled", c / r, Better::Lower,
        "200 x 64 KiB at once, pooled with the pool made for the round and torn down after it (%.3f s) / one "
        "thread with curl_multi_poll (%.3f s), time ratio",
        c, r);
    Figure(
        "many-pooled-warm-vs-polled", w / r, Better::Lower,
        "200 x 64 KiB at once, pooled with the pool kept from an earlier round (%.3f s) / curl_multi_poll, "
        "time ratio",
        w);
}

void MeasureIdleManager()
{
    // Starts from no pool. The pooled transfer below brings up the manager whose idle cost is
    // measured once its service is released.
    hftp::TearDownProcessObjects();
    const std::string url = corvane::test::ServerUrl("/bytes/" + std::to_string(smallSize));
    const ObserverPtr observer = boost::make_shared<CountingObserver>();
    boost::shared_ptr<hftp::IService> service =
        hftp::ServiceFactory().CreatePooledService(Wide(url), observer, nullptr, L"", L"", 0, {});
    Check(observer->WaitForEnd(smallSize), "the pooled service");
    service.reset();
    const double cpuBefore = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    // The measuring thread sleeps through the window, so the CPU time spent in it comes almost
    // entirely from other threads of the process.
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double wall = Since(start);
    hftp::TearDownProcessObjects();
    // Converted to percent of one core. For example, 0.05 CPU seconds in 10.0 s is 0.5%.
    corvane::bench::Figure("idle-cpu", 100 * cpu / wall, corvane::bench::Better::Lower,
                           "idle services manager, %% of one core: %.3f CPU seconds in %.1f s", cpu, wall);
}

} // namespace

// With arguments, only the parts named: large, many, idle.
int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> chosen(argv + 1, argv + argc);
        // A part runs when no names were given or when its name is among the arguments. Unknown
        // names are ignored.
        const auto run = [&](const char* name, void (*part)()) {
            if (chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end())
                part();
        };
        run("large", &CompareLarge);
        run("many", &CompareMany);
        run("idle", &MeasureIdleManager);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_scheduling: %s\n", error.what());
        return 1;
    }
}
