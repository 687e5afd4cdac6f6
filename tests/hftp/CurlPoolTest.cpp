// The curl pool on its own, driven from the test thread: who hears of a finished transfer,
// and when a handle is in the pool.
#include "hftp/detail/CurlPool.h"
#include "hftp/detail/IPooled.h"
#include "tests/support/TestServer.h"

#include <chrono>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace corvane {
namespace test {
namespace {

using hftp::detail::CurlPool;

struct Completions : hftp::detail::IPooled
{
    void OnCompleted(CURLcode result) override { results.push_back(result); }

    std::vector<CURLcode> results;
};

std::size_t Discard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

struct EasyCleanup
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
typedef std::unique_ptr<CURL, EasyCleanup> Easy;

Easy Transfer(const std::string& path)
{
    Easy easy(curl_easy_init());
    curl_easy_setopt(easy.get(), CURLOPT_URL, ServerUrl(path).c_str());
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Discard);
    return easy;
}

// Steps the pool until the registrant has heard of its transfer.
void StepUntilReported(CurlPool& pool, const Completions& registrant)
{
    while (registrant.results.empty()) {
        pool.Perform();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A handle the pool let go of may be registered again.
TEST(CurlPool, ReportsAFinishedTransferOnceToItsFirstRegistrantAndLetsTheHandleGo)
{
    CurlPool pool;
    Completions first, second;
    const Easy easy = Transfer("/bytes/20000");
    pool.AddHandle(&first, easy.get());
    pool.AddHandle(&second, easy.get());
    StepUntilReported(pool, first);
    for (int i = 0; i < 20; ++i)
        pool.Perform();
    EXPECT_EQ(std::vector<CURLcode>{CURLE_OK}, first.results);
    EXPECT_TRUE(second.results.empty());

    // Gone from the pool: removing it again does nothing, and it can be registered anew.
    pool.RemoveHandle(&first, easy.get());
    pool.AddHandle(&second, easy.get());
    StepUntilReported(pool, second);
    EXPECT_EQ(std::vector<CURLcode>{CURLE_OK}, second.results);
    EXPECT_EQ(1u, first.results.size());
}

TEST(CurlPool, ReportsFailuresWithLibcurlsResult)
{
    CurlPool pool;
    Completions refused;
    const Easy easy(curl_easy_init());
    curl_easy_setopt(easy.get(), CURLOPT_URL, ClosedPortUrl("/bytes/10").c_str());
    pool.AddHandle(&refused, easy.get());
    StepUntilReported(pool, refused);
    EXPECT_EQ(std::vector<CURLcode>{CURLE_COULDNT_CONNECT}, refused.results);
}

TEST(CurlPool, ARemovedTransferIsNeverReported)
{
    CurlPool pool;
    Completions removed, other;
    const Easy stalled = Transfer("/stall/30");
    const Easy quick = Transfer("/bytes/100");
    pool.AddHandle(&removed, stalled.get());
    for (int i = 0; i < 20; ++i)
        pool.Perform();
    pool.RemoveHandle(&removed, stalled.get());
    pool.AddHandle(&other, quick.get());
    StepUntilReported(pool, other);
    EXPECT_TRUE(removed.results.empty());
}

// A freed handle's address may come back for a transfer started later; a late release by the
// first registrant must leave the new one in the pool, or it is never driven again.
TEST(CurlPool, AReleaseByAnotherRegistrantLeavesTheTransferInThePool)
{
    CurlPool pool;
    Completions former, current;
    const Easy easy = Transfer("/bytes/100");
    pool.AddHandle(&current, easy.get());
    pool.RemoveHandle(&former, easy.get());
    StepUntilReported(pool, current);
    EXPECT_EQ(std::vector<CURLcode>{CURLE_OK}, current.results);
    EXPECT_TRUE(former.results.empty());
}

// The pool goes while a transfer is still registered: its members go in an order that leaves
// no handle with the share's lock freed under it, and the handle is cleaned up after the pool.
TEST(CurlPool, GoesSafelyWithATransferStillRegistered)
{
    Completions registrant;
    const Easy stalled = Transfer("/stall/30");
    {
        CurlPool pool;
        pool.AddHandle(&registrant, stalled.get());
        for (int i = 0; i < 20; ++i)
            pool.Perform();
    }
    EXPECT_TRUE(registrant.results.empty());
}

} // namespace
} // namespace test
} // namespace corvane
