// Transfers that end in unusual orders, driven through the handlers the way libcurl drives
// them: the observer hears exactly one terminal event, or nothing more once it has stopped
// the transfer itself.
#include "hftp/EventCode.h"
#include "hftp/ProxyInfo.h"
#include "hftp/detail/HeaderCallback.h"
#include "hftp/detail/Service.h"
#include "hftp/detail/WriteCallback.h"
#include "tests/reliability/CheckingObserver.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace test {
namespace {

using hftp::detail::Service;

const char* const Url = "http://127.0.0.1:1/";

std::size_t Header(Service& service, std::string line)
{
    return hftp::detail::HeaderCallback(&line[0], 1, line.size(), &service);
}

std::size_t Body(Service& service, std::size_t size)
{
    std::string bytes(size, 'b');
    return hftp::detail::WriteCallback(&bytes[0], 1, size, &service);
}

void ExpectEnd(const CheckingObserver& observer, int terminals, int code)
{
    const Outcome outcome = observer.Result();
    EXPECT_TRUE(outcome.violations.empty()) << outcome.violations.front();
    EXPECT_EQ(terminals, outcome.terminals);
    if (terminals > 0) {
        EXPECT_EQ(code, outcome.code);
    }
}

// A broken response the engine stops itself is reported when libcurl ends, or as Cancelled
// when the service is released first.
TEST(EngineEnds, EngineStopIsReportedOnceWhicheverEndComes)
{
    for (const bool completes : {true, false}) {
        SCOPED_TRACE(completes ? "completed" : "released");
        const auto observer = boost::make_shared<CheckingObserver>();
        std::unique_ptr<Service> service(new Service(Url, observer, hftp::ProxyInfo(), "", "", 0, {}));
        Header(*service, "HTTP/1.1 200 OK\r\n");
        EXPECT_EQ(0u, Header(*service, "Content-Length: 99999999999999999999\r\n"));
        if (completes)
            service->OnCompleted(CURLE_WRITE_ERROR);
        service.reset();
        ExpectEnd(*observer, 1, completes ? hftp::TransferBroken : hftp::Cancelled);
    }
}

// Found by fuzzing: a range that cannot be found in the body, then an error status line.
TEST(EngineEnds, ErrorStatusAfterAnUnlocatableRangeEndsOnce)
{
    const auto observer = boost::make_shared<CheckingObserver>();
    std::unique_ptr<Service> service(new Service(Url, 120, 1, observer, hftp::ProxyInfo(), "", "", 0));
    EXPECT_EQ(0u, Body(*service, 0));
    EXPECT_EQ(0u, Header(*service, "HTTP/1.1 990 Reason\r\n"));
    service->OnCompleted(CURLE_WRITE_ERROR);
    service.reset();
    ExpectEnd(*observer, 1, hftp::OtherError);
}

// The range is complete, then the observer stops the transfer at a trailer line.
TEST(EngineEnds, StopAfterACompleteRangeStaysQuiet)
{
    const auto observer = boost::make_shared<CheckingObserver>();
    observer->stopAtHeader = 3;
    std::unique_ptr<Service> service(new Service(Url, 0, 9, observer, hftp::ProxyInfo(), "", "", 0));
    Header(*service, "HTTP/1.1 206 Partial Content\r\n");
    Header(*service, "Content-Range: bytes 0-9/100\r\n");
    Header(*service, "\r\n");
    EXPECT_EQ(10u, Body(*service, 10));
    EXPECT_EQ(0u, Header(*service, "X-Trailer: 1\r\n"));
    service->OnCompleted(CURLE_WRITE_ERROR);
    service.reset();
    ExpectEnd(*observer, 0, 0);
}

} // namespace
} // namespace test
} // namespace corvane
