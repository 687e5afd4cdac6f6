// How transfers end: every ending gives exactly one terminal event, or none when stopped.
#include "hftp/EventCode.h"
#include "tests/hftp/EngineTest.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#endif

namespace corvane {
namespace test {
namespace {

using hftp::ProxyInfo;
using hftp::detail::Service;

#ifdef _WIN32
const long RefusedError = WSAECONNREFUSED;
#else
const long RefusedError = ECONNREFUSED;
#endif

TEST(ServiceEvents, DeliversWholeBodiesInBlocksOfAtMost4096Bytes)
{
    struct Case
    {
        const char* path;
        std::size_t size;
        std::int64_t total;
    };
    const Case cases[] = {
        {"/bytes/0", 0, 0},
        {"/bytes/1", 1, 1},
        {"/bytes/1000000", 1000000, 1000000},
        {"/bytes/300000?mode=chunked&chunk=10000", 300000, 0},
        {"/bytes/70000?mode=close", 70000, 0},
        {"/redirect/3?to=/bytes/5000", 5000, 5000},
        {"/redirect/1?to=/bytes/5000%3Fmode%3Dchunked", 5000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ObserverPtr observer = NewObserver();
        PerformAndDestroy(PlainService(ServerUrl(c.path), observer));
        EXPECT_TRUE(observer->body == PatternBody(c.size));
        EXPECT_LE(observer->largestBlock, Service::MaxBlockSize);
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(hftp::Completed, events[0].code);
        EXPECT_EQ(CURLE_OK, events[0].curl);
        EXPECT_EQ(200, events[0].http);
        EXPECT_EQ(c.total, events[0].total);
        EXPECT_FALSE(events[0].hasData);
        EXPECT_EQ(0u, events[0].size);
    }
}

TEST(ServiceEvents, FailuresEndWithOneEventCarryingLibcurlsResult)
{
    struct Case
    {
        std::string url;
        long timeout;
        int code;
        CURLcode curl;
        std::size_t received;
    };
    // A host name label longer than 63 characters can never be resolved.
    const std::string unresolvable = "http://" + std::string(64, 'a') + ".invalid/bytes/10";
    const Case cases[] = {
        {ClosedPortUrl("/bytes/10"), 0, hftp::ConnectionFailed, CURLE_COULDNT_CONNECT, 0},
        {unresolvable, 0, hftp::InvalidAddress, CURLE_COULDNT_RESOLVE_HOST, 0},
        {"gopherx://127.0.0.1/", 0, hftp::InvalidAddress, CURLE_UNSUPPORTED_PROTOCOL, 0},
        {ServerUrl("/drop/10000/5000"), 0, hftp::TransferBroken, CURLE_PARTIAL_FILE, 5000},
        {ServerUrl("/stall/30?length=100000&body=1000"), 1, hftp::ConnectionFailed, CURLE_OPERATION_TIMEDOUT,
         1000},
        {ServerUrl("/redirect/51?to=/bytes/10"), 0, hftp::TransferBroken, CURLE_TOO_MANY_REDIRECTS, 0},
        // The stall limit also bounds each phase before the body: connecting to a host that never
        // answers, a TLS handshake with no answer, a request with no answer.
        {SilentServerUrl("unanswered", "http", "/bytes/10"), 1, hftp::ConnectionFailed,
         CURLE_OPERATION_TIMEDOUT, 0},
        {SilentServerUrl("mute", "https", "/bytes/10"), 1, hftp::ConnectionFailed, CURLE_OPERATION_TIMEDOUT,
         0},
        {SilentServerUrl("mute", "http", "/bytes/10"), 1, hftp::ConnectionFailed, CURLE_OPERATION_TIMEDOUT,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const ObserverPtr observer = NewObserver();
        PerformAndDestroy(PlainService(c.url, observer, c.timeout));
        EXPECT_TRUE(observer->body == PatternBody(c.received));
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(c.code, events[0].code);
        EXPECT_EQ(c.curl, events[0].curl);
        // A refused connection says so in the system's own number.
        if (c.curl == CURLE_COULDNT_CONNECT) {
            EXPECT_EQ(RefusedError, events[0].osError);
        }
    }
}

// An observer may ask for smaller or larger blocks than the usual ones; a large read then comes
// in few events.
TEST(ServiceEvents, DeliversBlocksOfTheSizeTheObserverAsks)
{
    for (const std::uint32_t asked : {1000u, 256u * 1024}) {
        SCOPED_TRACE(asked);
        const ObserverPtr observer = NewObserver();
        observer->largestBlockAsked = asked;
        PerformAndDestroy(PlainService(ServerUrl("/bytes/3000000"), observer));
        EXPECT_TRUE(observer->body == PatternBody(3000000));
        EXPECT_LE(observer->largestBlock, asked);
        if (asked > Service::MaxBlockSize) {
            EXPECT_GT(observer->largestBlock, Service::MaxBlockSize);
        }
        ASSERT_EQ(1u, observer->Events().size());
        EXPECT_EQ(hftp::Completed, observer->Events()[0].code);
    }
}

// Connecting has a bound of its own, apart from the stall limit (none here): set on the service,
// or asked for by its observer.
TEST(ServiceEvents, ConnectingHasABoundOfItsOwn)
{
    for (const bool askedByObserver : {false, true}) {
        SCOPED_TRACE(askedByObserver);
        const ObserverPtr observer = NewObserver();
        observer->connectTimeout = askedByObserver ? 1 : 0;
        ServicePtr service = PlainService(SilentServerUrl("unanswered", "http", "/bytes/10"), observer);
        if (!askedByObserver)
            service->BoundConnecting(1);
        PerformAndDestroy(std::move(service));
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(hftp::ConnectionFailed, events[0].code);
        EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, events[0].curl);
    }
}

// The stall limit gives up only on a transfer that stands still: one byte every half second
// moves faster than 1 byte per second, so a two-second limit never ends it.
TEST(ServiceEvents, StallLimitSparesASlowButMovingTransfer)
{
    const ObserverPtr observer = NewObserver();
    const std::string tag = SentTag("trickle");
    PerformAndDestroy(PlainService(ServerUrl("/trickle/10?delay=500&tag=" + tag), observer, 2));
    EXPECT_TRUE(observer->body == PatternBody(10));
    const std::vector<Recorded> events = observer->Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(hftp::Completed, events[0].code);
    // The server did pause between the bytes.
    EXPECT_GE(Sent(tag).gap, 0.45);
}

TEST(ServiceEvents, RequestModeReportsHttpErrorsAsFacts)
{
    struct Case
    {
        const char* path;
        int http;
        std::string body;
    };
    const Case cases[] = {
        {"/status/404?body=300", 404, PatternBody(300)},
        {"/status/500?body=300", 500, PatternBody(300)},
        {"/status/300?body=300", 300, PatternBody(300)},
        {"/redirect/1?to=/bytes/10", 302, "redirect\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ObserverPtr observer = NewObserver();
        PerformAndDestroy(RequestService(ServerUrl(c.path), observer));
        EXPECT_EQ(c.body, observer->body);
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(hftp::Completed, events[0].code);
        EXPECT_EQ(CURLE_OK, events[0].curl);
        EXPECT_EQ(c.http, events[0].http);
    }
}

TEST(ServiceEvents, RequestModeTimeoutBoundsTheWholeTransfer)
{
    const ObserverPtr observer = NewObserver();
    // Ten seconds of steady trickle: never a stall, so only the total limit can end it.
    PerformAndDestroy(RequestService(ServerUrl("/slow/2000/200"), observer, 1));
    const std::vector<Recorded> events = observer->Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(hftp::ConnectionFailed, events[0].code);
    EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, events[0].curl);
}

// Outside request mode an error status ends the transfer at its status line, before any
// of its body, also when credentials make libcurl let a 401 through.
TEST(ServiceEvents, ErrorStatusEndsTheTransferAtTheStatusLine)
{
    struct Case
    {
        const char* path;
        std::string user;
        int code;
        int http;
    };
    const Case cases[] = {
        {"/status/404?body=100", "", hftp::NotFound, 404},
        {"/status/500?body=100", "", hftp::OtherError, 500},
        {"/status/401?body=100", "", hftp::OtherError, 401},
        {"/status/401?body=100", "user", hftp::OtherError, 401},
        {"/redirect/1?to=/status/404", "", hftp::NotFound, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (" " + c.user));
        const ObserverPtr observer = NewObserver();
        PerformAndDestroy(
            ServicePtr(new Service(ServerUrl(c.path), observer, ProxyInfo(), c.user, "secret", 0, {})));
        EXPECT_TRUE(observer->body.empty());
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(c.code, events[0].code);
        EXPECT_EQ(c.http, events[0].http);
        EXPECT_FALSE(events[0].curl);
        ASSERT_FALSE(observer->headers.empty());
        EXPECT_EQ(0u, observer->headers.back().header->find("HTTP/1.1 "));
    }
}

// A proxy's 407 is libcurl's to answer when the proxy has credentials: the body comes once the
// proxy admits them. Refused or missing credentials end the transfer on the 407, with none of
// its body.
TEST(ServiceEvents, ProxyChallengeIsAnsweredWithTheProxyCredentials)
{
    struct Case
    {
        std::string credentials;
        unsigned long methods;
        bool completes;
    };
    const Case cases[] = {
        {"corvane:proxy-secret", CURLAUTH_ANY, true},
        {"corvane:proxy-secret", 0, true},
        {"corvane:wrong", CURLAUTH_ANY, false},
        {"", 0, false},
        {":", CURLAUTH_NEGOTIATE, false},
    };
    const std::string basic = ProxyServerAddress("basic");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.credentials + " " + std::to_string(c.methods));
        ProxyInfo proxy;
        proxy.host = "127.0.0.1";
        proxy.address = "http" + basic.substr(basic.find(':'));
        proxy.credentials = c.credentials;
        proxy.authMethods = c.methods;
        const std::string url =
            "http://challenge.corvane.test:" + std::to_string(ServerPort()) + "/bytes/100";
        const ObserverPtr observer = NewObserver();
        PerformAndDestroy(ServicePtr(new Service(url, observer, proxy, "", "", 0, {})));
        EXPECT_EQ(c.completes ? PatternBody(100) : "", observer->body);
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(c.completes, events[0].code == hftp::Completed);
        EXPECT_EQ(c.completes ? 200 : 407, events[0].http);
    }
}

// Outside request mode the resource is a 2xx answer: any other final answer ends the transfer
// at the end of its head, before any of its body.
TEST(ServiceEvents, OnlyA2xxAnswerIsTheResource)
{
    struct Case
    {
        const char* path;
        bool sizeOnly;
        int code;
        int http;
        std::string body;
    };
    const Case cases[] = {
        {"/status/300?body=100", false, hftp::OtherError, 300, ""},
        {"/status/304", false, hftp::OtherError, 304, ""},
        {"/status/399?body=100", false, hftp::OtherError, 399, ""},
        {"/redirect/1?to=/status/300%3Fbody%3D100", false, hftp::OtherError, 300, ""},
        {"/rawstatus/100?line=HTTP/1.1%20302%20Found", false, hftp::OtherError, 302, ""},
        {"/rawstatus/100?line=HTTP/1.1%20101%20Switching%20Protocols", false, hftp::OtherError, 101, ""},
        {"/status/300?body=100", true, hftp::OtherError, 300, ""},
        {"/status/201?body=100", false, hftp::Completed, 201, PatternBody(100)},
        {"/status/204", false, hftp::Completed, 204, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + std::string(c.sizeOnly ? " (size probe)" : ""));
        const ObserverPtr observer = NewObserver();
        PerformAndDestroy(c.sizeOnly ? RangeService(ServerUrl(c.path), 0, 0, observer)
                                     : PlainService(ServerUrl(c.path), observer));
        EXPECT_EQ(c.body, observer->body);
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(c.code, events[0].code);
        EXPECT_EQ(c.http, events[0].http);
    }
}

// An interim 100 Continue before the answer to a large POST is not the final answer.
TEST(ServiceEvents, InterimAnswerIsNotFinal)
{
    const std::string body(1100000, 'p');
    const ObserverPtr observer = NewObserver();
    PerformAndDestroy(ServicePtr(new Service(ServerUrl("/echo"), body, observer, ProxyInfo(), "", "", 0)));
    bool interim = false;
    for (const Recorded& header : observer->headers)
        interim = interim || header.http == 100;
    EXPECT_TRUE(interim);
    EXPECT_EQ(body, observer->body.substr(observer->body.size() - body.size()));
    const std::vector<Recorded> events = observer->Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(hftp::Completed, events[0].code);
    EXPECT_EQ(200, events[0].http);
}

TEST(ServiceEvents, ObserverStopsTheTransferQuietly)
{
    struct Case
    {
        const char* name;
        int stopAtHeader;
        int stopAtBlock;
        std::function<ServicePtr(const ObserverPtr&)> make;
        std::size_t calls;
    };
    const Case cases[] = {
        {"status line refused", 0, -1,
         [](const ObserverPtr& o) { return PlainService(ServerUrl("/bytes/1000"), o); }, 0},
        {"status line of a size probe refused", 0, -1,
         [](const ObserverPtr& o) { return RangeService(ServerUrl("/bytes/1000"), 0, 0, o); }, 0},
        {"first block refused", -1, 0,
         [](const ObserverPtr& o) { return PlainService(ServerUrl("/bytes/100000"), o); }, 1},
        {"block in the middle of a large read refused", -1, 5,
         [](const ObserverPtr& o) { return PlainService(ServerUrl("/bytes/1000000"), o); }, 6},
        {"block that completes a range refused", -1, 0,
         [](const ObserverPtr& o) { return RangeService(ServerUrl("/norange/10000"), 0, 99, o); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ObserverPtr observer = NewObserver();
        observer->stopAtHeader = c.stopAtHeader;
        observer->stopAtBlock = c.stopAtBlock;
        PerformAndDestroy(c.make(observer));
        EXPECT_EQ(c.calls, observer->calls.size());
        EXPECT_TRUE(observer->Events().empty());
        if (c.stopAtHeader >= 0) {
            EXPECT_EQ(static_cast<std::size_t>(c.stopAtHeader) + 1, observer->headers.size());
        }
    }
}

TEST(ServiceEvents, DestroyedBeforeRunningReportsCancelledOnce)
{
    const ObserverPtr observer = NewObserver();
    PlainService(ServerUrl("/bytes/100"), observer).reset();
    ASSERT_EQ(1u, observer->calls.size());
    const Recorded& event = observer->calls[0];
    EXPECT_EQ(hftp::Cancelled, event.code);
    EXPECT_EQ(0u, event.size);
    EXPECT_FALSE(event.hasData);
    EXPECT_EQ(0, event.http);
    EXPECT_EQ(0, event.total);
    EXPECT_FALSE(event.header);
    EXPECT_FALSE(event.curl);
    EXPECT_TRUE(observer->headers.empty());
}

// Without an observer every byte is accepted and nothing is cut out.
TEST(ServiceEvents, RunsWithoutObserver)
{
    ServicePtr services[] = {
        PlainService(ServerUrl("/bytes/100000"), nullptr),
        RangeService(ServerUrl("/norange/10000"), 100, 199, nullptr),
    };
    const curl_off_t sizes[] = {100000, 10000};
    for (int i = 0; i < 2; ++i) {
        services[i]->Perform();
        curl_off_t received = 0;
        curl_easy_getinfo(static_cast<CURL*>(services[i]->GetHandle()), CURLINFO_SIZE_DOWNLOAD_T, &received);
        EXPECT_EQ(sizes[i], received);
    }
    PlainService(ServerUrl("/bytes/10"), nullptr).reset();
}

TEST(ServiceEvents, ReceiveSpeedIsAskedBeforeEveryBlock)
{
    const ObserverPtr observer = NewObserver();
    observer->maxReceiveSpeed = 8192;
    // The server paces 32 KiB at 64 KiB/s, so the body comes in several reads.
    PerformAndDestroy(PlainService(ServerUrl("/slow/32768/65536"), observer));
    EXPECT_TRUE(observer->body == PatternBody(32768));
    // Once more when the transfer is set up: the limit also bounds libcurl's reads.
    EXPECT_EQ(static_cast<int>(observer->blocks) + 1, observer->speedQueries);
}

// The terminal event for each libcurl result, also for results without a row of their own.
TEST(ServiceEvents, EveryLibcurlResultGivesOneTerminalEventExceptTheStop)
{
    const std::vector<int> groups[] = {
        {0},
        {42},
        {7, 15, 16, 19, 22, 26, 28, 30, 45},
        {5},
        {9, 10, 11, 12, 13, 46, 58, 59, 60, 67},
        {1, 3, 4, 6, 24, 34, 62},
        {18, 20, 29, 31, 32, 33, 36, 37, 47, 55, 56, 65},
    };
    const int codes[] = {hftp::Completed,       hftp::Cancelled,    hftp::ConnectionFailed,
                         hftp::ProxyUnresolved, hftp::AccessDenied, hftp::InvalidAddress,
                         hftp::TransferBroken};
    std::map<int, int> expected;
    for (std::size_t g = 0; g < sizeof(codes) / sizeof(codes[0]); ++g)
        for (int result : groups[g])
            expected[result] = codes[g];
    for (int result = 0; result <= CURL_LAST + 5; ++result) {
        SCOPED_TRACE(result);
        const ObserverPtr observer = NewObserver();
        ServicePtr service = PlainService(ServerUrl("/bytes/1"), observer);
        service->OnCompleted(static_cast<CURLcode>(result));
        service.reset();
        if (result == CURLE_WRITE_ERROR) {
            EXPECT_TRUE(observer->calls.empty());
            continue;
        }
        ASSERT_EQ(1u, observer->calls.size());
        const std::map<int, int>::const_iterator row = expected.find(result);
        EXPECT_EQ(row == expected.end() ? hftp::OtherError : row->second, observer->calls[0].code);
        EXPECT_EQ(static_cast<CURLcode>(result), observer->calls[0].curl);
    }
}

} // namespace
} // namespace test
} // namespace corvane
