// The curl pool on a worker that waits for jobs with no deadline, itself waiting on its
// sockets with none: only the wake-up of a posted job can end the pool's wait while its one
// transfer is silent. A lost wake-up hangs here, and the watchdog names the test.
#include "aotl/detail/ActiveObject.h"
#include "hftp/detail/CurlPool.h"
#include "hftp/detail/IPooled.h"
#include "hftp/detail/IdleWorkerPolicy.h"
#include "hftp/detail/WakingSharedThread.h"
#include "tests/support/TestServer.h"

#include <atomic>
#include <boost/bind/bind.hpp>
#include <chrono>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace corvane {
namespace test {
namespace {

using hftp::detail::CurlPool;
typedef hftp::detail::WakingSharedThread<struct PoolWakeupTag, std::exception, hftp::detail::IdleWorkerPolicy>
    Thread;
typedef AOTL::detail::ActiveObject<CurlPool, Thread> PoolObject;

const int NoDeadline = 24 * 60 * 60 * 1000;

struct Unheard : hftp::detail::IPooled
{
    void OnCompleted(CURLcode) override {}
};

std::size_t Discard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

std::size_t NoteHeader(char*, std::size_t size, std::size_t count, void* seen)
{
    static_cast<std::atomic<bool>*>(seen)->store(true);
    return size * count;
}

TEST(PoolWakeup, JobsPostedWhileThePoolWaitsOnASilentTransferRun)
{
    std::atomic<PoolObject*> self(nullptr);
    std::unique_ptr<PoolObject> pool(
        new PoolObject(boost::function<void()>([&self] {
                           self.load()->Post(boost::bind(&CurlPool::Step, boost::placeholders::_1));
                       }),
                       NoDeadline));
    self = pool.get();

    // Headers, then ten minutes of silence: libcurl has no timeout of its own to wake for.
    std::atomic<bool> headers(false);
    CURL* const easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, ServerUrl("/stall/600").c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &NoteHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &headers);
    Unheard pooled;
    pool->Call([&](CurlPool& p) { p.AddHandle(&pooled, easy); });
    while (!headers)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // Each pause gives the pool time to settle into its wait before the next job comes.
    int answered = 0;
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answered += pool->Call([](CurlPool&) { return 1; });
    }
    EXPECT_EQ(5, answered);

    pool->Call([&](CurlPool& p) { p.RemoveHandle(&pooled, easy); });
    curl_easy_cleanup(easy);
    pool.reset();
    Thread::DestroyWorker();
}

} // namespace
} // namespace test
} // namespace corvane
