// The collecting observer: the whole response in one callback call, and the release of
// the service it owns.
#include "hftp/detail/Observer.h"
#include "hftp/DataChunk.h"
#include "hftp/EventCode.h"
#include "hftp/TearDownProcessObjects.h"
#include "hftp/detail/PooledService.h"
#include "tests/hftp/EngineTest.h"
#include "tests/support/TestServer.h"

#include <boost/make_shared.hpp>
#include <future>
#include <gtest/gtest.h>

namespace corvane {
namespace test {
namespace {

using hftp::DataChunk;
using hftp::ProxyInfo;
using hftp::detail::Observer;
using hftp::detail::PooledService;
using hftp::detail::Service;

// One callback call as the observer delivered it: the request id, the event code and the text.
struct Response
{
    int id;
    int code;
    std::string text;
};

struct Responses
{
    std::vector<Response> calls;

    // The callback captures this, so each test declares its Responses before the observer and
    // keeps it alive for as long as the observer might still call.
    hftp::ResponseCallback Callback()
    {
        return [this](int id, int code, const std::string& text) {
            calls.push_back(Response{id, code, text});
        };
    }
};

// Stands for the service an observer owns; tells when it is destroyed.
class ServiceProbe : public hftp::IService
{
public:
    // The flag is held by reference and must outlive the probe; the optional Service lets the
    // probe own a real transfer, so releasing the probe also destroys that transfer.
    ServiceProbe(bool& destroyed, std::unique_ptr<Service> service = nullptr)
        : destroyed(destroyed), service(std::move(service))
    {
    }
    ~ServiceProbe() override { destroyed = true; }

    bool& destroyed;
    std::unique_ptr<Service> service;
};

// Wraps the bytes in one DataChunk, passed as both arguments of OnEvent, and returns what OnEvent
// answers; an empty string goes as a null pointer with length zero.
bool Send(Observer& observer, const std::string& bytes, int code, const boost::optional<CURLcode>& curl)
{
    DataChunk chunk(bytes.empty() ? nullptr : bytes.data(), static_cast<std::uint32_t>(bytes.size()), code, 0,
                    boost::none, curl, 200);
    return observer.OnEvent(&chunk, &chunk);
}

TEST(CollectingObserver, HandsOverTheWholeBodyOnceAtCompletion)
{
    Responses responses;
    Observer observer(7, responses.Callback());
    // The pieces 0–9, 10–29 and 30–59 cover all 60 bytes in order with no gap, so a wrongly joined
    // body fails the comparison.
    const std::string body = PatternBody(60);
    EXPECT_TRUE(Send(observer, body.substr(0, 10), hftp::DataReceived, boost::none));
    EXPECT_TRUE(Send(observer, body.substr(10, 20), hftp::DataReceived, boost::none));
    EXPECT_TRUE(Send(observer, body.substr(30, 30), hftp::DataReceived, boost::none));
    // Data events alone never reach the callback; only a terminal event does.
    EXPECT_TRUE(responses.calls.empty());
    EXPECT_TRUE(Send(observer, "", hftp::Completed, CURLE_OK));
    ASSERT_EQ(1u, responses.calls.size());
    EXPECT_EQ(7, responses.calls[0].id);
    EXPECT_EQ(hftp::Completed, responses.calls[0].code);
    EXPECT_TRUE(responses.calls[0].text == body);
}

TEST(CollectingObserver, FailureGivesTheCodeAndNoText)
{
    Responses responses;
    Observer observer(3, responses.Callback());
    EXPECT_TRUE(Send(observer, "partial", hftp::DataReceived, boost::none));
    // A failing event makes OnEvent answer false, unlike data and completion.
    EXPECT_FALSE(Send(observer, "", hftp::InvalidAddress, CURLE_COULDNT_RESOLVE_HOST));
    ASSERT_EQ(1u, responses.calls.size());
    EXPECT_EQ(3, responses.calls[0].id);
    EXPECT_EQ(hftp::InvalidAddress, responses.calls[0].code);
    // The 7 bytes received before the failure are dropped rather than handed over.
    EXPECT_EQ("", responses.calls[0].text);
}

// Runs every job queued on the shared worker so far: an answer to an end from inside
// libcurl comes from one of them.
void FlushSharedWorker()
{
    // The promise is local, and the posted lambda captures it by reference; that is sound because
    // the wait below does not return until the lambda has set it.
    std::promise<void> done;
    PooledService::PostToSharedWorker([&] { done.set_value(); });
    done.get_future().wait();
}

TEST(CollectingObserver, GathersRealTransfers)
{
    struct Case
    {
        const char* path;
        int code;
        std::string text;
    };
    // A 404 ends with NotFound and empty text, the same as a zero-length body that completes.
    const Case cases[] = {
        {"/bytes/100000", hftp::Completed, PatternBody(100000)},
        {"/bytes/0", hftp::Completed, ""},
        {"/status/404", hftp::NotFound, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Responses responses;
        const auto observer = boost::make_shared<Observer>(11, responses.Callback());
        PerformAndDestroy(
            ServicePtr(new Service(ServerUrl(c.path), std::string(), observer, ProxyInfo(), "", "", 0)));
        // The callback may come from a job on the shared worker, so its calls are counted only
        // once that worker has been flushed.
        FlushSharedWorker();
        ASSERT_EQ(1u, responses.calls.size());
        EXPECT_EQ(11, responses.calls[0].id);
        EXPECT_EQ(c.code, responses.calls[0].code);
        EXPECT_TRUE(responses.calls[0].text == c.text);
    }
    hftp::TearDownProcessObjects();
}

TEST(CollectingObserver, ReleasesItsServiceAtATerminalEventAfterTheCallback)
{
    const struct
    {
        int code;
        CURLcode curl;
    } cases[] = {{hftp::Completed, CURLE_OK}, {hftp::TransferBroken, CURLE_PARTIAL_FILE}};
    for (const auto& c : cases) {
        bool destroyed = false;
        // Starts true, so a callback that never runs also fails the check below.
        bool destroyedAtCallback = true;
        Observer observer(1, [&](int, int, const std::string&) { destroyedAtCallback = destroyed; });
        observer.SetService(std::unique_ptr<hftp::IService>(new ServiceProbe(destroyed)));
        // Only the order of callback and release is checked, so OnEvent's answer is ignored.
        Send(observer, "", c.code, c.curl);
        EXPECT_FALSE(destroyedAtCallback);
        EXPECT_TRUE(destroyed);
    }
}

// An error status ends the transfer from inside libcurl's header callback: the answer and
// the release of the service that runs it come afterwards, in a job of their own on the
// shared worker that runs pooled transfers.
TEST(CollectingObserver, AnswersAndReleasesItsServiceAfterAnEndFromInsideLibcurl)
{
    Responses responses;
    const auto observer = boost::make_shared<Observer>(5, responses.Callback());
    bool destroyed = false;
    auto* probe = new ServiceProbe(
        destroyed, std::unique_ptr<Service>(new Service(ServerUrl("/status/401?body=100"), std::string(),
                                                        observer, ProxyInfo(), "user", "secret", 0)));
    observer->SetService(std::unique_ptr<hftp::IService>(probe));
    bool answeredInside = true;
    bool destroyedInside = true;
    std::promise<void> done;
    PooledService::PostToSharedWorker([&] {
        // Perform runs inside a job on the shared worker, so a job that Perform queues can run
        // only after this job returns; the two flags below show that neither the answer nor the
        // release happened during Perform.
        probe->service->Perform();
        answeredInside = !responses.calls.empty();
        destroyedInside = destroyed;
        // Queued after anything Perform queued, so once done is set, the deferred answer and
        // release have already run.
        PooledService::PostToSharedWorker([&] { done.set_value(); });
    });
    done.get_future().wait();
    EXPECT_FALSE(answeredInside);
    EXPECT_FALSE(destroyedInside);
    ASSERT_EQ(1u, responses.calls.size());
    // The 401 answer, sent with credentials and a body, reaches the callback as OtherError.
    EXPECT_EQ(hftp::OtherError, responses.calls[0].code);
    EXPECT_TRUE(destroyed);
    hftp::TearDownProcessObjects();
}

} // namespace
} // namespace test
} // namespace corvane
