// A curl pool that libcurl cannot give its multi or share handle, or a transfer that cannot be
// built: the creation call that needed it fails with the reason, nothing is left half made,
// and a later call starts afresh. libcurl's constructors are wrapped at link time to fail on
// demand.
#include "hftp/EventCode.h"
#include "hftp/ServiceFactory.h"
#include "hftp/TearDownProcessObjects.h"
#include "tests/hftp/SchedulingSupport.h"
#include "tests/support/TestServer.h"

#include <atomic>
#include <boost/make_shared.hpp>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<bool> failMulti(false);
std::atomic<bool> failShare(false);
std::atomic<bool> failList(false);

} // namespace

extern "C" CURLM* __real_curl_multi_init();
extern "C" CURLSH* __real_curl_share_init();

extern "C" curl_slist* __real_curl_slist_append(curl_slist* list, const char* line);

extern "C" curl_slist* __wrap_curl_slist_append(curl_slist* list, const char* line)
{
    return failList ? nullptr : __real_curl_slist_append(list, line);
}

extern "C" CURLM* __wrap_curl_multi_init()
{
    return failMulti ? nullptr : __real_curl_multi_init();
}

extern "C" CURLSH* __wrap_curl_share_init()
{
    return failShare ? nullptr : __real_curl_share_init();
}

namespace corvane {
namespace test {
namespace {

TEST(PoolFailure, TheCreationCallReportsItAndALaterOneStartsAfresh)
{
    const struct
    {
        std::atomic<bool>* failing;
        const char* text;
    } cases[] = {
        {&failMulti, "The curl pool could not create its multi handle"},
        {&failShare, "The curl pool could not create its share handle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        hftp::ServiceFactory factory;
        const boost::shared_ptr<EndObserver> refused = boost::make_shared<EndObserver>();
        *c.failing = true;
        try {
            factory.CreatePooledService(Wide(ServerUrl("/bytes/100")), refused, nullptr, L"", L"", 0, {});
            ADD_FAILURE() << "the creation call succeeded";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(c.text), error.what());
        }
        *c.failing = false;
        EXPECT_EQ(0, CountThreadsNamed("hftp::ServicesManager"));
        EXPECT_TRUE(refused->Terminals().empty());

        const boost::shared_ptr<EndObserver> accepted = boost::make_shared<EndObserver>();
        boost::shared_ptr<hftp::IService> service =
            factory.CreatePooledService(Wide(ServerUrl("/bytes/100")), accepted, nullptr, L"", L"", 0, {});
        accepted->WaitForEnd();
        service.reset();
        ASSERT_EQ(1u, accepted->Terminals().size());
        EXPECT_EQ(hftp::Completed, accepted->Terminals()[0].code);
        EXPECT_TRUE(accepted->Body() == PatternBody(100));
        hftp::TearDownProcessObjects();
        EXPECT_TRUE(WaitUntil([] { return CountLibraryThreads() == 0; }));
    }
}

// The transfer is built on the shared worker in the same job that hands it to the pool: what
// its construction throws fails the creation call, and the pool goes on with the next one.
TEST(PoolFailure, ATransferThatCannotBeBuiltFailsOnlyItsCreationCall)
{
    hftp::ServiceFactory factory;
    const std::vector<std::wstring> headers = {L"X-Extra: 1"};
    const boost::shared_ptr<EndObserver> refused = boost::make_shared<EndObserver>();
    failList = true;
    try {
        factory.CreatePooledService(Wide(ServerUrl("/bytes/100")), refused, nullptr, L"", L"", 0, headers);
        ADD_FAILURE() << "the creation call succeeded";
    } catch (const std::exception& error) {
        EXPECT_STREQ(std::bad_alloc().what(), error.what());
    }
    failList = false;

    const boost::shared_ptr<EndObserver> accepted = boost::make_shared<EndObserver>();
    boost::shared_ptr<hftp::IService> service =
        factory.CreatePooledService(Wide(ServerUrl("/bytes/100")), accepted, nullptr, L"", L"", 0, headers);
    accepted->WaitForEnd();
    service.reset();
    hftp::TearDownProcessObjects();
    EXPECT_TRUE(refused->Terminals().empty());
    ASSERT_EQ(1u, accepted->Terminals().size());
    EXPECT_EQ(hftp::Completed, accepted->Terminals()[0].code);
    EXPECT_TRUE(WaitUntil([] { return CountLibraryThreads() == 0; }));
}

} // namespace
} // namespace test
} // namespace corvane
