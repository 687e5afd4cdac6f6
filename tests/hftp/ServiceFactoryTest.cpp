// The service factory: the proxy hook, the conversions, and the ten creation operations,
// checked on the wire through the echo scenario.
#include "hftp/ServiceFactory.h"
#include "hftp/EventCode.h"
#include "hftp/TearDownProcessObjects.h"
#include "tests/hftp/SchedulingSupport.h"
#include "tests/support/TestServer.h"

#include <atomic>
#include <boost/make_shared.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvane {
namespace test {
namespace {

using hftp::IService;
using hftp::ProxyInfo;

// Shared observer handle; Echo keeps its own copy so the end of the transfer can still be awaited
// and read after the factory is released.
typedef boost::shared_ptr<EndObserver> ObserverPtr;

// Its default proxy is the scenario server itself, which answers requests sent to it as a
// proxy like any other.
class CountingFactory : public hftp::ServiceFactory
{
public:
    // Counts each call and points the proxy at the scenario server. A request routed through it
    // still reaches the echo, but with the absolute URL in its request line.
    ProxyInfo GetDefaultProxy() override
    {
        // Counted before anything else, so every time the factory falls back to its default is
        // seen, whatever the creation call does next.
        ++defaultProxyCalls;
        ProxyInfo proxy;
        proxy.host = "127.0.0.1";
        proxy.address = "127.0.0.1:" + std::to_string(ServerPort());
        return proxy;
    }

    // Starts at zero for each factory. The first test makes a new factory per operation, so the
    // count covers just that operation's two transfers.
    std::atomic<int> defaultProxyCalls{0};
};

// Common signature of the ten operations. A null proxy pointer makes the factory ask
// GetDefaultProxy, and a non-null one is used as given.
typedef std::function<boost::shared_ptr<IService>(hftp::IServiceFactory&, const std::wstring& url,
                                                  const ObserverPtr&, const ProxyInfo*)>
    Create;

// One named creation form; the name feeds SCOPED_TRACE so a failure names the form that broke.
struct Operation
{
    const char* name;
    Create create;
};

// The ten creation operations, each making a plain GET of the URL.
std::vector<Operation> TenOperations()
{
    // The empty body and header list are captured by copy ([=]), so the returned lambdas stay
    // valid after this function's locals are gone.
    const std::vector<unsigned char> noBytes;
    const std::vector<std::wstring> noHeaders;
    return {
        {"loner byte body",
         [=](hftp::IServiceFactory& f, const std::wstring& u, const ObserverPtr& o, const ProxyInfo* p) {
             // An empty byte body still yields a GET, which the proxy test checks at the start of
             // the echoed request.
             return f.CreateLonerService(u, noBytes, o, p, L"", L"", 0);
         }},
        {"loner text body",
         [=](hftp::IServiceFactory& f, const std::wstring& u, const ObserverPtr& o, const ProxyInfo* p) {
             return f.CreateLonerService(u, std::string(), o, p, L"", L"", 0);
         }},
        {"loner range",
         [=](hftp::IServiceFactory& f, const std::wstring& u, const ObserverPtr& o, const ProxyInfo* p) {
             // First and last of -1 mean no range, so no Range header is sent and the request
             // stays a plain GET.
             return f.CreateLonerService(u, std::int64_t(-1), std::int64_t(-1), o, p, L"", L"", 0);
         }},
        {"loner request",
         [=](hftp::IServiceFactory& f, const std::wstring& u, const ObserverPtr& o, const ProxyInfo* p) {
             // false asks for the full response rather than headers only (the headers-only test
             // passes true); the empty body keeps it a GET.
             return f.CreateLonerService(false, u, o, p, L"", L"", 0, std::string(), noHeaders);
         }},
        {"loner plain",
         [=](hftp::IServiceFactory& f, const std::wstring& u, const ObserverPtr& o, const ProxyInfo* p) {
             return f.CreateLonerService(u, o, p, L"", L"", 0, noHeaders);
         }},
        {"pooled byte body",
         [=](hftp::IServiceFactory& f, const std::wstring& u, const ObserverPtr& o, const ProxyInfo* p) {
             // The pooled forms repeat the loner ones argument for argument, so each pair should
             // put the same request on the wire.
             return f.CreatePooledService(u, noBytes, o, p, L"", L"", 0);
         }},
        {"pooled text body",
         [=](hftp::IServiceFactory& f, const std::wstring& u, const ObserverPtr& o, const ProxyInfo* p) {
             return f.CreatePooledService(u, std::string(), o, p, L"", L"", 0);
         }},
        {"pooled range",
         [=](hftp::IServiceFactory& f, const std::wstring& u, const ObserverPtr& o, const ProxyInfo* p) {
             return f.CreatePooledService(u, std::int64_t(-1), std::int64_t(-1), o, p, L"", L"", 0);
         }},
        {"pooled request",
         [=](hftp::IServiceFactory& f, const std::wstring& u, const ObserverPtr& o, const ProxyInfo* p) {
             return f.CreatePooledService(false, u, o, p, L"", L"", 0, std::string(), noHeaders);
         }},
        {"pooled plain",
         [=](hftp::IServiceFactory& f, const std::wstring& u, const ObserverPtr& o, const ProxyInfo* p) {
             return f.CreatePooledService(u, o, p, L"", L"", 0, noHeaders);
         }},
    };
}

class ServiceFactoryTest : public ::testing::Test
{
protected:
    // Tears the process-wide objects down after every test, so the next test starts without
    // library state left from this one.
    void TearDown() override { hftp::TearDownProcessObjects(); }

    // Runs a transfer to its end with a factory released right after the creation call;
    // answers what the echo scenario saw.
    static std::string
    Echo(const std::function<boost::shared_ptr<IService>(hftp::IServiceFactory&, const ObserverPtr&)>& create,
         const boost::shared_ptr<hftp::IServiceFactory>& factory = boost::make_shared<hftp::ServiceFactory>())
    {
        const ObserverPtr observer = boost::make_shared<EndObserver>();
        // A second reference, so that resetting it drops only this one. With the defaulted
        // argument it is the last reference, which shows the service runs on after its factory is
        // gone.
        boost::shared_ptr<hftp::IServiceFactory> held = factory;
        const boost::shared_ptr<IService> service = create(*held, observer);
        held.reset();
        // Blocks until the observer has seen the transfer end; reading Terminals or Body before
        // this would race the transfer.
        observer->WaitForEnd();
        const std::vector<Terminal> ends = observer->Terminals();
        // EXPECT does not stop the test, so at(0) below throws rather than reading past an empty
        // vector when no end arrived.
        EXPECT_EQ(1u, ends.size());
        EXPECT_EQ(hftp::Completed, ends.at(0).code);
        // For /echo the body is the raw request the server received: request line, header lines,
        // blank line, body.
        return observer->Body();
    }
};

// Each form is run twice on one factory. With a null proxy the default is asked once and the
// request goes to it in absolute form; with an explicit empty ProxyInfo the default is not asked
// again and the request line carries only the path.
TEST_F(ServiceFactoryTest, AsksForTheDefaultProxyOnlyWhenTheCallPassesNone)
{
    const std::string url = ServerUrl("/echo");
    // Default-constructed, so its host is empty; the wire test shows a proxy without a host is not
    // used.
    const ProxyInfo noProxy;
    for (const Operation& operation : TenOperations()) {
        SCOPED_TRACE(operation.name);
        const boost::shared_ptr<CountingFactory> factory = boost::make_shared<CountingFactory>();
        const std::string proxied =
            Echo([&](hftp::IServiceFactory& f,
                     const ObserverPtr& o) { return operation.create(f, Wide(url), o, nullptr); },
                 factory);
        // Exactly one call: the factory asks for the default once per creation, not again during
        // the transfer.
        EXPECT_EQ(1, factory->defaultProxyCalls);
        EXPECT_EQ(0u, proxied.find("GET " + url + " HTTP/1.1\r\n")) << proxied;

        const std::string direct =
            Echo([&](hftp::IServiceFactory& f,
                     const ObserverPtr& o) { return operation.create(f, Wide(url), o, &noProxy); },
                 factory);
        // Still one after the second transfer: passing any ProxyInfo pointer, even an empty one,
        // bypasses GetDefaultProxy.
        EXPECT_EQ(1, factory->defaultProxyCalls);
        EXPECT_EQ(0u, direct.find("GET /echo HTTP/1.1\r\n")) << direct;
    }
}

// Header lines arrive in their order, converted to UTF-8; an empty one holds its place
// without becoming a line of its own.
TEST_F(ServiceFactoryTest, PassesHeaderLinesInOrderConvertedToUtf8)
{
    // The empty entry must keep the order of its neighbours without becoming a blank line that
    // would end the header block early; the é checks the UTF-8 conversion.
    const std::vector<std::wstring> headers = {L"X-One: 1", L"", L"X-Two: caf\u00e9", L"X-Three: 3"};
    const std::wstring url = Wide(ServerUrl("/echo"));
    // Only these four of the ten forms take header lines.
    const std::function<boost::shared_ptr<IService>(hftp::IServiceFactory&, const ObserverPtr&)> forms[] = {
        [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
            return f.CreateLonerService(url, o, nullptr, L"", L"", 0, headers);
        },
        [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
            return f.CreatePooledService(url, o, nullptr, L"", L"", 0, headers);
        },
        [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
            return f.CreateLonerService(false, url, o, nullptr, L"", L"", 0, "", headers);
        },
        [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
            return f.CreatePooledService(false, url, o, nullptr, L"", L"", 0, "", headers);
        },
    };
    for (const auto& form : forms) {
        // Echo's defaulted factory is a fresh ServiceFactory released right after each creation
        // call.
        const std::string request = Echo(form);
        // Each pattern starts and ends with CRLF, so a match is a whole line, not a suffix or
        // prefix of a longer one.
        const std::size_t one = request.find("\r\nX-One: 1\r\n");
        // é in UTF-8 is the two bytes C3 A9, which is what the wide header line must become on the
        // wire.
        const std::size_t two = request.find("\r\nX-Two: caf\xc3\xa9\r\n");
        const std::size_t three = request.find("\r\nX-Three: 3\r\n");
        ASSERT_NE(std::string::npos, one) << request;
        // npos is the largest size_t, so a missing X-Two fails this comparison's partner below,
        // and a missing X-Three is caught by the last check.
        EXPECT_LT(one, two) << request;
        EXPECT_LT(two, three) << request;
        EXPECT_NE(std::string::npos, three) << request;
    }
}

TEST_F(ServiceFactoryTest, EachFormReachesTheServiceWithItsArguments)
{
    const std::wstring echo = Wide(ServerUrl("/echo"));
    // 0x00 and 0xFF check that the byte body is sent whole, neither cut at a zero byte nor altered
    // by a text conversion.
    const std::vector<unsigned char> bytes = {0x00, 0x01, 0xFE, 0xFF};
    // The same bytes as a std::string, so they can be compared as the tail of the echoed request.
    const std::string byteText(bytes.begin(), bytes.end());
    // The expected Authorization line for the accented user name and password given to the forms
    // that take both.
    const std::string basic = "Authorization: Basic dXPDqXI6cMOkc3M=\r\n";
    // Each case checks that the echo starts with starts, holds contains anywhere, and ends with
    // ends.
    const struct
    {
        const char* name;
        std::function<boost::shared_ptr<IService>(hftp::IServiceFactory&, const ObserverPtr&)> create;
        std::string starts;
        std::string contains;
        std::string ends;
    } cases[] = {
        {"loner byte body",
         [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
             return f.CreateLonerService(echo, bytes, o, nullptr, L"us\u00e9r", L"p\u00e4ss", 0);
         },
         "POST /echo ", basic, "\r\n\r\n" + byteText},
        {"pooled byte body",
         [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
             return f.CreatePooledService(echo, bytes, o, nullptr, L"us\u00e9r", L"p\u00e4ss", 0);
         },
         "POST /echo ", basic, "\r\n\r\n" + byteText},
        {"loner text body",
         [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
             return f.CreateLonerService(echo, std::string("text body"), o, nullptr, L"us\u00e9r",
                                         L"p\u00e4ss", 0);
         },
         "POST /echo ", basic, "\r\n\r\ntext body"},
        {"pooled text body",
         [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
             return f.CreatePooledService(echo, std::string("text body"), o, nullptr, L"us\u00e9r",
                                          L"p\u00e4ss", 0);
         },
         "POST /echo ", basic, "\r\n\r\ntext body"},
        {"loner request",
         [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
             // A non-empty request body turns the request form into a POST carrying that body
             // after the blank line.
             return f.CreateLonerService(false, echo, o, nullptr, L"us\u00e9r", L"p\u00e4ss", 5,
                                         "request body", {});
         },
         "POST /echo ", basic, "\r\n\r\nrequest body"},
        {"pooled request",
         [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
             return f.CreatePooledService(false, echo, o, nullptr, L"us\u00e9r", L"p\u00e4ss", 5,
                                          "request body", {});
         },
         "POST /echo ", basic, "\r\n\r\nrequest body"},
        {"loner plain",
         [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
             // A user with an empty password still sends Authorization, with a shorter credential
             // than the one in basic.
             return f.CreateLonerService(echo, o, nullptr, L"us\u00e9r", L"", 0, {});
         },
         "GET /echo ", "Authorization: Basic dXPDqXI6\r\n", "\r\n\r\n"},
        {"pooled plain",
         [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
             return f.CreatePooledService(echo, o, nullptr, L"us\u00e9r", L"", 0, {});
         },
         "GET /echo ", "Authorization: Basic dXPDqXI6\r\n", "\r\n\r\n"},
        {"loner range",
         [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
             // Inclusive bounds: 10 through 19 is 19 - 10 + 1 = 10 bytes starting at offset 10, so
             // the body must both start and end with those 10 pattern bytes.
             return f.CreateLonerService(Wide(ServerUrl("/range/100")), 10, 19, o, nullptr, L"", L"", 0);
         },
         PatternBody(10, 10), "", PatternBody(10, 10)},
        {"pooled range",
         [&](hftp::IServiceFactory& f, const ObserverPtr& o) {
             return f.CreatePooledService(Wide(ServerUrl("/range/100")), 10, 19, o, nullptr, L"", L"", 0);
         },
         PatternBody(10, 10), "", PatternBody(10, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string seen = Echo(c.create);
        EXPECT_EQ(0u, seen.find(c.starts)) << seen;
        EXPECT_NE(std::string::npos, seen.find(c.contains)) << seen;
        // Guards the substr below: with seen shorter than ends, seen.size() - ends.size() would
        // wrap around as an unsigned value.
        ASSERT_GE(seen.size(), c.ends.size());
        EXPECT_EQ(c.ends, seen.substr(seen.size() - c.ends.size())) << seen;
    }
}

// true asks for headers only. /bytes/1000 would return 1000 bytes to a GET, yet the transfer must
// complete with status 200 and an empty body.
TEST_F(ServiceFactoryTest, ARequestForTheHeadersOnlyGetsNoBody)
{
    for (bool pooled : {false, true}) {
        SCOPED_TRACE(pooled);
        hftp::ServiceFactory factory;
        const ObserverPtr observer = boost::make_shared<EndObserver>();
        const std::wstring url = Wide(ServerUrl("/bytes/1000"));
        // Held until the iteration ends, so the service outlives the wait on its observer.
        const boost::shared_ptr<IService> service =
            pooled ? factory.CreatePooledService(true, url, observer, nullptr, L"", L"", 0, "", {})
                   : factory.CreateLonerService(true, url, observer, nullptr, L"", L"", 0, "", {});
        observer->WaitForEnd();
        ASSERT_EQ(1u, observer->Terminals().size());
        EXPECT_EQ(hftp::Completed, observer->Terminals()[0].code);
        EXPECT_EQ(200, observer->Terminals()[0].http);
        EXPECT_EQ("", observer->Body());
    }
}

} // namespace
} // namespace test
} // namespace corvane
