// Hostile servers against the transfer library: every scenario ends with exactly one
// terminal event, the expected one, with byte-exact data when it is Completed, and the
// observer contract holds throughout.
#include "hftp/EventCode.h"
#include "hftp/ProxyInfo.h"
#include "hftp/detail/Service.h"
#include "tests/reliability/CheckingObserver.h"
#include "tests/reliability/HostileScenarios.h"
#include "tests/support/TestServer.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace test {
namespace {

typedef boost::shared_ptr<CheckingObserver> ObserverPtr;

// Long enough for any scenario on a loaded machine; reaching it means a hang.
const std::chrono::seconds HangLimit(300);

void ExpectOutcome(const Scenario& scenario, const Outcome& outcome)
{
    SCOPED_TRACE(scenario.name + " (" + scenario.path + ")");
    EXPECT_TRUE(outcome.violations.empty()) << outcome.violations.front();
    ASSERT_EQ(1, outcome.terminals);
    ASSERT_TRUE(outcome.curl.is_initialized());
    EXPECT_EQ(scenario.code, outcome.code) << "libcurl result " << *outcome.curl;
    if (scenario.code == hftp::Completed)
    {
        EXPECT_TRUE(outcome.body == scenario.body) << outcome.body.size() << " bytes delivered";
    }
}

std::unique_ptr<hftp::detail::Service> NewService(const Scenario& scenario, const ObserverPtr& observer)
{
    const std::string url = ServerUrl(scenario.path);
    if (scenario.form == Form::Range)
        return std::unique_ptr<hftp::detail::Service>(new hftp::detail::Service(
            url, scenario.first, scenario.last, observer, hftp::ProxyInfo(), "", "", 0));
    return std::unique_ptr<hftp::detail::Service>(
        new hftp::detail::Service(url, observer, hftp::ProxyInfo(), "", "", 0, {}));
}

TEST(FaultInjection, EngineOnTheCallingThread)
{
    for (const Scenario& scenario : HostileScenarios())
    {
        const ObserverPtr observer = boost::make_shared<CheckingObserver>();
        std::unique_ptr<hftp::detail::Service> service = NewService(scenario, observer);
        service->Perform();
        service.reset();
        ExpectOutcome(scenario, observer->Result());
    }
}

} // namespace
} // namespace test
} // namespace corvane
