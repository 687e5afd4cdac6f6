// Server connections: one answer per request, with its own id, on the shared worker; every
// request lets go of its transfer once answered.
#include "hftp/detail/ServerConnection.h"
#include "hftp/EventCode.h"
#include "hftp/ServiceFactory.h"
#include "hftp/TearDownProcessObjects.h"
#include "hftp/detail/PoolWakeup.h"
#include "hftp/detail/PooledService.h"
#include "hftp/detail/ServicesManager.h"
#include "tests/hftp/SchedulingSupport.h"
#include "tests/support/TestServer.h"

#include <atomic>
#include <boost/make_shared.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvane {
namespace test {
namespace {

struct Answer
{
    int code;
    std::string text;
    boost::thread::id thread;
    int calls;
};

// Collects the answers by request id. Every callback it hands out holds the token, so the
// token's count tells how many copies of callbacks the library still keeps.
class Answers
{
public:
    hftp::ResponseCallback Callback()
    {
        const boost::shared_ptr<int> held = token;
        return [this, held](int id, int code, const std::string& text) { Record(id, code, text); };
    }

    void WaitFor(std::size_t count)
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        while (answers.size() < count)
            changed.wait(lock);
    }

    Answer Get(int id)
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        return answers.at(id);
    }

    bool AllCallbacksReleased() const { return token.use_count() == 1; }

private:
    void Record(int id, int code, const std::string& text)
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        Answer& answer = answers[id];
        answer = Answer{code, text, boost::this_thread::get_id(), answer.calls + 1};
        changed.notify_all();
    }

    boost::mutex mutex;
    boost::condition_variable changed;
    std::map<int, Answer> answers;
    const boost::shared_ptr<int> token = boost::make_shared<int>(0);
};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class ServerConnectionTest : public ::testing::Test
{
protected:
    void TearDown() override { hftp::TearDownProcessObjects(); }

    const boost::shared_ptr<hftp::IServerConnection> connection =
        hftp::ServiceFactory().CreateServerConnection();
};

TEST_F(ServerConnectionTest, EachRequestIsAnsweredOnceWithItsOwnIdAndThenLetsGo)
{
    const struct
    {
        int id;
        std::string url;
        std::string body;
        int code;
        std::string starts;
        std::string ends;
    } cases[] = {
        {1, ServerUrl("/bytes/5000"), "", hftp::Completed, PatternBody(5000), PatternBody(5000)},
        {2, ServerUrl("/bytes/0"), "", hftp::Completed, "", ""},
        {3, ServerUrl("/echo"), "", hftp::Completed, "GET /echo HTTP/1.1\r\n", "\r\n\r\n"},
        {4, ServerUrl("/echo"), "payload", hftp::Completed, "POST /echo HTTP/1.1\r\n", "\r\n\r\npayload"},
        {5, ServerUrl("/status/404"), "", hftp::NotFound, "", ""},
        {6, ServerUrl("/status/500"), "", hftp::OtherError, "", ""},
        {7, ClosedPortUrl("/bytes/10"), "", hftp::ConnectionFailed, "", ""},
    };
    Answers answers;
    for (const auto& c : cases)
        connection->SendRequest(c.id, c.url, c.body, answers.Callback());
    answers.WaitFor(sizeof cases / sizeof cases[0]);
    const boost::thread::id worker = SharedWorkerThread();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Answer answer = answers.Get(c.id);
        EXPECT_EQ(1, answer.calls);
        EXPECT_EQ(c.code, answer.code);
        EXPECT_EQ(0u, answer.text.find(c.starts));
        EXPECT_TRUE(EndsWith(answer.text, c.ends));
        if (c.starts == c.ends) {
            EXPECT_EQ(c.starts.size(), answer.text.size());
        }
        EXPECT_EQ(worker, answer.thread);
    }
    EXPECT_TRUE(WaitUntil([&] { return answers.AllCallbacksReleased(); }));
}

// An error status ends the request from inside libcurl's header callback. The answer comes
// outside it, where a new request can be handed to the pool: sent from inside, libcurl would
// refuse it and it would never be answered.
TEST_F(ServerConnectionTest, AnAnswerFromTheHeadersMaySendTheNextRequest)
{
    Answers answers;
    const hftp::ResponseCallback next = answers.Callback();
    const boost::shared_ptr<hftp::IServerConnection> chained = connection;
    connection->SendRequest(1, ServerUrl("/status/404"), "",
                            [chained, next](int id, int code, const std::string& text) {
                                next(id, code, text);
                                chained->SendRequest(2, ServerUrl("/bytes/300"), "", next);
                            });
    answers.WaitFor(2);
    EXPECT_EQ(hftp::NotFound, answers.Get(1).code);
    EXPECT_EQ(hftp::Completed, answers.Get(2).code);
    EXPECT_TRUE(answers.Get(2).text == PatternBody(300));
}

// Answers come in the order the transfers end; one still running at the teardown is
// answered Cancelled, and the teardown leaves no thread behind.
TEST_F(ServerConnectionTest, TheTeardownCancelsRequestsStillRunning)
{
    Answers answers;
    connection->SendRequest(1, ServerUrl("/stall/30"), "", answers.Callback());
    connection->SendRequest(2, ServerUrl("/bytes/10"), "", answers.Callback());
    answers.WaitFor(1);
    EXPECT_EQ(hftp::Completed, answers.Get(2).code);
    hftp::TearDownProcessObjects();
    answers.WaitFor(2);
    EXPECT_EQ(hftp::Cancelled, answers.Get(1).code);
    EXPECT_EQ("", answers.Get(1).text);
    EXPECT_EQ(1, answers.Get(1).calls);
    EXPECT_TRUE(WaitUntil([] { return CountLibraryThreads() == 0; }));
    EXPECT_TRUE(WaitUntil([&] { return answers.AllCallbacksReleased(); }));
}

// A callback that sends another request on its Cancelled answer: that request, sent during
// the teardown, ends Cancelled at once, the teardown returns, and later requests run again.
TEST_F(ServerConnectionTest, ARequestSentDuringTheTeardownEndsCancelledAtOnce)
{
    Answers answers;
    const hftp::ResponseCallback next = answers.Callback();
    const boost::shared_ptr<hftp::IServerConnection> chained = connection;
    connection->SendRequest(1, ServerUrl("/stall/30"), "",
                            [chained, next](int id, int code, const std::string& text) {
                                next(id, code, text);
                                if (code == hftp::Cancelled)
                                    chained->SendRequest(2, ServerUrl("/stall/30"), "", next);
                            });
    hftp::TearDownProcessObjects();
    answers.WaitFor(2);
    EXPECT_EQ(hftp::Cancelled, answers.Get(1).code);
    EXPECT_EQ(hftp::Cancelled, answers.Get(2).code);
    EXPECT_EQ(1, answers.Get(2).calls);
    EXPECT_TRUE(WaitUntil([] { return CountLibraryThreads() == 0; }));

    connection->SendRequest(3, ServerUrl("/bytes/300"), "", answers.Callback());
    answers.WaitFor(3);
    EXPECT_EQ(hftp::Completed, answers.Get(3).code);
    EXPECT_TRUE(answers.Get(3).text == PatternBody(300));
}

// Whether a request sent now is refused at once: on the shared worker, held by the caller, no
// request that went to the pool can have been answered yet.
bool RefusedAtOnce(hftp::IServerConnection& connection, int id)
{
    const boost::shared_ptr<std::atomic<bool>> answered = boost::make_shared<std::atomic<bool>>(false);
    connection.SendRequest(id, ServerUrl("/stall/30"), "",
                           [answered](int, int, const std::string&) { answered->store(true); });
    return answered->load();
}

// A job holds the shared worker while a request is on its way to the pool, and the teardown
// begins meanwhile: the request is answered Cancelled once, and the pool never goes with it.
TEST_F(ServerConnectionTest, ARequestOnItsWayWhenTheTeardownBeginsEndsCancelled)
{
    hftp::detail::ServicesManager::Instance();
    Answers answers;
    std::promise<void> onItsWay, released;
    const unsigned long ticket = hftp::detail::PoolWakeup::Ticket();
    hftp::detail::PooledService::PostToSharedWorker([&] {
        // The next job queued is the building job of the request.
        WaitUntil([&] { return hftp::detail::PoolWakeup::Ticket() > ticket + 1; });
        onItsWay.set_value();
        for (int probe = 100; !RefusedAtOnce(*connection, probe); ++probe)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        released.set_value();
    });
    boost::thread sender([&] { connection->SendRequest(1, ServerUrl("/bytes/10"), "", answers.Callback()); });
    onItsWay.get_future().wait();
    boost::thread teardown([] { hftp::TearDownProcessObjects(); });
    released.get_future().wait();
    teardown.join();
    sender.join();
    answers.WaitFor(1);
    EXPECT_EQ(hftp::Cancelled, answers.Get(1).code);
    EXPECT_EQ(1, answers.Get(1).calls);
    EXPECT_TRUE(WaitUntil([] { return CountLibraryThreads() == 0; }));
    EXPECT_TRUE(WaitUntil([&] { return answers.AllCallbacksReleased(); }));
}

// From a callback, on the shared worker, the teardown would wait for its own thread's end.
TEST_F(ServerConnectionTest, TheTeardownIsRefusedOnTheSharedWorker)
{
    Answers answers;
    std::string refusal;
    const hftp::ResponseCallback record = answers.Callback();
    connection->SendRequest(1, ServerUrl("/bytes/10"), "",
                            [record, &refusal](int id, int code, const std::string& text) {
                                try {
                                    hftp::TearDownProcessObjects();
                                } catch (const std::logic_error& error) {
                                    refusal = error.what();
                                }
                                record(id, code, text);
                            });
    answers.WaitFor(1);
    EXPECT_EQ(hftp::Completed, answers.Get(1).code);
    EXPECT_EQ("The process teardown cannot run on the shared worker", refusal);
}

} // namespace
} // namespace test
} // namespace corvane
