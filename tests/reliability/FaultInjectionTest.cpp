// Hostile servers against the transfer library: every scenario ends with exactly one
// terminal event, the expected one, with byte-exact data when it is Completed, the observer
// contract holds throughout, and no thread is left behind. The same table runs through a
// bare Service on the calling thread, and through the factory's loner and pooled services.
#include "hftp/EventCode.h"
#include "hftp/ProxyInfo.h"
#include "hftp/ServiceFactory.h"
#include "hftp/TearDownProcessObjects.h"
#include "hftp/detail/Service.h"
#include "tests/reliability/CheckingObserver.h"
#include "tests/reliability/HostileScenarios.h"
#include "tests/support/ProcessThreads.h"
#include "tests/support/TestServer.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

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
    if (scenario.code == hftp::Completed) {
        EXPECT_TRUE(outcome.body == scenario.body) << outcome.body.size() << " bytes delivered";
    }
}

std::unique_ptr<hftp::detail::Service> NewEngine(const Scenario& scenario, const ObserverPtr& observer)
{
    const std::string url = ServerUrl(scenario.path);
    if (scenario.form == Form::Range)
        return std::unique_ptr<hftp::detail::Service>(new hftp::detail::Service(
            url, scenario.first, scenario.last, observer, hftp::ProxyInfo(), "", "", 0));
    return std::unique_ptr<hftp::detail::Service>(
        new hftp::detail::Service(url, observer, hftp::ProxyInfo(), "", "", 0, {}));
}

enum class Kind
{
    Loner,
    Pooled
};

boost::shared_ptr<hftp::IService> NewService(Kind kind, const Scenario& scenario, const ObserverPtr& observer)
{
    hftp::ServiceFactory factory;
    const std::string narrow = ServerUrl(scenario.path);
    const std::wstring url(narrow.begin(), narrow.end());
    if (scenario.form == Form::Range && kind == Kind::Loner)
        return factory.CreateLonerService(url, scenario.first, scenario.last, observer, nullptr, L"", L"", 0);
    if (scenario.form == Form::Range)
        return factory.CreatePooledService(url, scenario.first, scenario.last, observer, nullptr, L"", L"",
                                           0);
    if (kind == Kind::Loner)
        return factory.CreateLonerService(url, observer, nullptr, L"", L"", 0, {});
    return factory.CreatePooledService(url, observer, nullptr, L"", L"", 0, {});
}

TEST(FaultInjection, EngineOnTheCallingThread)
{
    for (const Scenario& scenario : HostileScenarios()) {
        const ObserverPtr observer = boost::make_shared<CheckingObserver>();
        std::unique_ptr<hftp::detail::Service> service = NewEngine(scenario, observer);
        service->Perform();
        service.reset();
        ExpectOutcome(scenario, observer->Result());
    }
}

TEST(FaultInjection, LonerServices)
{
    const std::size_t threads = BaselineThreadCount();
    const std::string before = ThreadNames();
    for (const Scenario& scenario : HostileScenarios()) {
        const ObserverPtr observer = boost::make_shared<CheckingObserver>();
        boost::shared_ptr<hftp::IService> service = NewService(Kind::Loner, scenario, observer);
        service->Wait();
        service.reset();
        const Outcome outcome = observer->Result();
        ExpectOutcome(scenario, outcome);
        EXPECT_EQ(0u, outcome.threads.count(std::this_thread::get_id()));
    }
    EXPECT_EQ(threads, SettledThreadCount(threads)) << before << " ->" << ThreadNames();
}

// One pooled service after the other, each released once its terminal event has come. A
// connection spoilt for the next transfer goes with the pool.
TEST(FaultInjection, PooledServicesOneAtATime)
{
    const std::size_t threads = BaselineThreadCount();
    const std::string before = ThreadNames();
    for (const Scenario& scenario : HostileScenarios()) {
        const ObserverPtr observer = boost::make_shared<CheckingObserver>();
        boost::shared_ptr<hftp::IService> service = NewService(Kind::Pooled, scenario, observer);
        EXPECT_TRUE(observer->WaitForEnd(HangLimit)) << scenario.name;
        service.reset();
        ExpectOutcome(scenario, observer->Result());
        if (scenario.spoilsConnection)
            hftp::TearDownProcessObjects();
    }
    hftp::TearDownProcessObjects();
    EXPECT_EQ(threads, SettledThreadCount(threads)) << before << " ->" << ThreadNames();
}

// Every scenario at once on the shared worker: hostile answers do not disturb each other,
// except through a connection one of them spoils, which is left out.
TEST(FaultInjection, PooledServicesAllAtOnce)
{
    const std::size_t threads = BaselineThreadCount();
    const std::string before = ThreadNames();
    std::vector<Scenario> scenarios = HostileScenarios();
    scenarios.erase(std::remove_if(scenarios.begin(), scenarios.end(),
                                   [](const Scenario& scenario) { return scenario.spoilsConnection; }),
                    scenarios.end());
    std::vector<ObserverPtr> observers;
    std::vector<boost::shared_ptr<hftp::IService>> services;
    for (const Scenario& scenario : scenarios) {
        observers.push_back(boost::make_shared<CheckingObserver>());
        services.push_back(NewService(Kind::Pooled, scenario, observers.back()));
    }
    for (std::size_t i = 0; i < scenarios.size(); ++i)
        EXPECT_TRUE(observers[i]->WaitForEnd(HangLimit)) << scenarios[i].name;
    services.clear();
    for (std::size_t i = 0; i < scenarios.size(); ++i)
        ExpectOutcome(scenarios[i], observers[i]->Result());
    hftp::TearDownProcessObjects();
    EXPECT_EQ(threads, SettledThreadCount(threads)) << before << " ->" << ThreadNames();
}

} // namespace
} // namespace test
} // namespace corvane
