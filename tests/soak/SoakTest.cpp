// A thousand pooled downloads, each download or each batch followed by the full process
// teardown: threads and descriptors return to their number at the start, and the heap in use
// after the run is what it was after a warm-up round.
#include "hftp/EventCode.h"
#include "hftp/IService.h"
#include "hftp/ServiceFactory.h"
#include "hftp/TearDownProcessObjects.h"
#include "tests/hftp/SchedulingSupport.h"
#include "tests/soak/ProcessUsage.h"
#include "tests/support/ProcessThreads.h"
#include "tests/support/TestServer.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace test {
namespace {

const std::size_t BodySize = 16 * 1024;
const std::size_t Rounds = 500;
const std::size_t BatchSize = 20;
// Far below what a leak of one body, one easy handle or one connection per download adds up to
// over a thousand downloads, far above the allocator's own bookkeeping.
const std::size_t HeapTolerance = 2 * 1024 * 1024;

typedef boost::shared_ptr<EndObserver> ObserverPtr;

struct Download
{
    ObserverPtr observer;
    boost::shared_ptr<hftp::IService> service;
};

Download Start(const std::wstring& url)
{
    Download download;
    download.observer = boost::make_shared<EndObserver>();
    hftp::ServiceFactory factory;
    download.service = factory.CreatePooledService(url, download.observer, nullptr, L"", L"", 0,
                                                   std::vector<std::wstring>());
    return download;
}

// Waits for the ends, releases every service, then tears the process objects down.
// Answers how many downloads did not complete with the exact body.
std::size_t Finish(std::vector<Download>& downloads, const std::string& expected)
{
    std::size_t failed = 0;
    for (Download& download : downloads) {
        download.observer->WaitForEnd();
        const std::vector<Terminal> terminals = download.observer->Terminals();
        const bool exact = terminals.size() == 1 && terminals.front().code == hftp::Completed &&
                           download.observer->Body() == expected;
        failed += exact ? 0 : 1;
    }
    downloads.clear();
    hftp::TearDownProcessObjects();
    return failed;
}

std::size_t RunBatches(std::size_t rounds, std::size_t batchSize)
{
    const std::wstring url = Wide(ServerUrl("/bytes/" + std::to_string(BodySize)));
    const std::string expected = PatternBody(BodySize);
    std::size_t failed = 0;
    for (std::size_t round = 0; round < rounds; ++round) {
        std::vector<Download> downloads;
        for (std::size_t i = 0; i < batchSize; ++i)
            downloads.push_back(Start(url));
        failed += Finish(downloads, expected);
    }
    return failed;
}

double MiB(std::size_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

TEST(Soak, PooledDownloadsWithTeardownLeaveNothingBehind)
{
    const auto began = std::chrono::steady_clock::now();
    // A sanitizer's runtime starts a helper thread at the process's first thread.
    std::thread([] {}).join();
    const ProcessUsage start = CurrentUsage();

    ASSERT_EQ(0u, RunBatches(10, 1));
    ASSERT_EQ(0u, RunBatches(1, BatchSize));
    const ProcessUsage warm = CurrentUsage();

    EXPECT_EQ(0u, RunBatches(Rounds, 1)) << "sequential downloads that failed";
    EXPECT_EQ(0u, RunBatches(Rounds / BatchSize, BatchSize)) << "batched downloads that failed";

    // A joined thread can be listed for a moment after its join has returned.
    WaitUntil([&] { return CurrentUsage().threads == start.threads; });
    const ProcessUsage end = CurrentUsage();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("threads %zu -> %zu, descriptors %zu -> %zu, heap %.2f MiB (warm) -> %.2f MiB, "
                "resident %.1f MiB (start) %.1f MiB (warm) -> %.1f MiB, %.1f s\n",
                start.threads, end.threads, start.descriptors, end.descriptors, MiB(warm.heap), MiB(end.heap),
                MiB(start.resident), MiB(warm.resident), MiB(end.resident), seconds);

    EXPECT_EQ(start.threads, end.threads) << ThreadNames();
    EXPECT_EQ(start.descriptors, end.descriptors);
    EXPECT_LE(end.heap, warm.heap + HeapTolerance);
}

} // namespace
} // namespace test
} // namespace corvane
