// Clients that act from inside their observer calls: at each kind of event an observer
// releases its own service, releases another running one, starts a new transfer or sends a
// server request. Every service ends with exactly one terminal event, nothing reaches an
// observer after its service's release has returned, what was started runs in full, and the
// teardown leaves no thread. An observer that throws ends its transfer with OtherError.
#include "hftp/EventCode.h"
#include "hftp/ProxyInfo.h"
#include "hftp/TearDownProcessObjects.h"
#include "hftp/detail/LonerService.h"
#include "hftp/detail/PooledService.h"
#include "hftp/detail/ServerConnection.h"
#include "tests/hftp/SchedulingSupport.h"
#include "tests/support/TestServer.h"

#include <atomic>
#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace corvane {
namespace test {
namespace {

using hftp::detail::LonerService;
using hftp::detail::PooledService;

// Which service class Create and CreateFor build for a case.
enum class Kind
{
    Pooled,
    Loner
};
// The event at which an ActingObserver runs its action; Name indexes its table by these values, so
// the order must match that table.
enum class Trigger
{
    Header,
    Data,
    SizeKnown,
    NotFound,
    OtherError,
    Completed
};
// What the acting observer does from inside its call; Name indexes its table by these values, so
// the order must match that table.
enum class Action
{
    ReleaseOwn,
    ReleaseOther,
    CreateNew,
    SendRequest
};

const char* Name(Kind kind)
{
    return kind == Kind::Pooled ? "pooled" : "loner";
}

const char* Name(Trigger trigger)
{
    // Indexed by the enumerator's value, so an entry added to Trigger needs its name in the same
    // position here.
    static const char* const names[] = {"header", "data", "SizeKnown", "NotFound", "OtherError", "Completed"};
    return names[static_cast<int>(trigger)];
}

const char* Name(Action action)
{
    static const char* const names[] = {"release own", "release other", "create new", "send request"};
    return names[static_cast<int>(action)];
}

// A service the test and an observer both reach; released outside the lock, since the
// release calls observers.
class Slot
{
public:
    void Set(std::unique_ptr<hftp::IService> created)
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        service = std::move(created);
    }

    // Safe to call on an empty slot and from inside an observer call, including from the observer
    // of the service being released.
    void Release()
    {
        std::unique_ptr<hftp::IService> taken;
        {
            boost::lock_guard<boost::mutex> lock(mutex);
            taken = std::move(service);
        }
        // The reset runs after the lock is dropped: releasing calls observers, and an observer
        // that releases this same slot would otherwise try to take the non-recursive mutex it
        // already waits behind.
        taken.reset();
    }

private:
    boost::mutex mutex;
    std::unique_ptr<hftp::IService> service;
};

// Runs the action once, at the first event of its trigger, after the test has stored the
// service; counts every call that begins after the action has returned.
class ActingObserver : public EndObserver
{
public:
    // The shared future is taken in the constructor so that Act can wait on it from any transfer
    // thread before Stored is called.
    ActingObserver(Trigger trigger, std::function<void()> action)
        : trigger(trigger), action(std::move(action)), stored(storedPromise.get_future().share())
    {
    }

    // The test calls this right after putting the service into its slot; until then Act blocks, so
    // a release from the action always finds the service there.
    void Stored() { storedPromise.set_value(); }

    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override
    {
        // Counted before the call is recorded, so any call that begins once the action has
        // returned counts as late.
        CountLate();
        const bool answer = EndObserver::OnEvent(data, status);
        const int code = status->GetEventCode();
        // TriggerCode gives -1 for Header and Data, so those two are matched by other means: Data
        // by any DataReceived event here, Header in OnHeader.
        if ((code == hftp::DataReceived && trigger == Trigger::Data) || code == TriggerCode())
            Act();
        // The base answer is returned unchanged, so acting never itself asks the engine to stop
        // the transfer.
        return answer;
    }

    bool OnHeader(hftp::IDownloadStatus* status) override
    {
        CountLate();
        const bool answer = EndObserver::OnHeader(status);
        if (trigger == Trigger::Header)
            Act();
        return answer;
    }

    bool Acted() const { return acted; }
    int LateCalls() const { return late; }

private:
    int TriggerCode() const
    {
        switch (trigger) {
        case Trigger::SizeKnown:
            return hftp::SizeKnown;
        case Trigger::NotFound:
            return hftp::NotFound;
        case Trigger::OtherError:
            return hftp::OtherError;
        case Trigger::Completed:
            return hftp::Completed;
        default:
            return -1;
        }
    }

    void Act()
    {
        // Only the first matching call goes on, even when matching events arrive on different
        // threads or come again while the action runs.
        if (started.exchange(true))
            return;
        // Without this wait an early event could run ReleaseOwn while the slot is still empty, and
        // the release would do nothing.
        stored.wait();
        action();
        // Set only after the action returns, so calls made during the action, such as a Cancelled
        // delivered by a release, are not counted as late.
        acted = true;
    }

    void CountLate()
    {
        if (acted)
            ++late;
    }

    Trigger trigger;
    std::function<void()> action;
    std::promise<void> storedPromise;
    std::shared_future<void> stored;
    std::atomic<bool> started{false};
    std::atomic<bool> acted{false};
    std::atomic<int> late{0};
};

// Counts the calls that begin after the release of its service has returned.
class ReleasedObserver : public EndObserver
{
public:
    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override
    {
        // released is set by the test only after other.Release has returned, so any call counted
        // here arrived after the release finished.
        late += released ? 1 : 0;
        return EndObserver::OnEvent(data, status);
    }

    std::atomic<bool> released{false};
    std::atomic<int> late{0};
};

// Builds either service kind with the same default arguments, so the kinds differ only in class.
std::unique_ptr<hftp::IService> Create(Kind kind, const std::string& url,
                                       boost::shared_ptr<hftp::IObserver> observer)
{
    if (kind == Kind::Pooled)
        return std::unique_ptr<hftp::IService>(
            new PooledService(url, observer, hftp::ProxyInfo(), "", "", 0, {}));
    return std::unique_ptr<hftp::IService>(new LonerService(url, observer, hftp::ProxyInfo(), "", "", 0, {}));
}

// Chooses a URL that makes the trigger's event occur. Header and Data take the default: a
// 3000000-byte body keeps the transfer running when the action fires at the first header line or
// block.
std::unique_ptr<hftp::IService> CreateFor(Kind kind, Trigger trigger,
                                          boost::shared_ptr<hftp::IObserver> observer)
{
    switch (trigger) {
    case Trigger::SizeKnown:
        // SizeKnown uses the constructor form with two extra numeric arguments, under which
        // NaturalEnd expects the transfer of /bytes/1000 to end with SizeKnown.
        if (kind == Kind::Pooled)
            return std::unique_ptr<hftp::IService>(
                new PooledService(ServerUrl("/bytes/1000"), 0, 0, observer, hftp::ProxyInfo(), "", "", 0));
        return std::unique_ptr<hftp::IService>(
            new LonerService(ServerUrl("/bytes/1000"), 0, 0, observer, hftp::ProxyInfo(), "", "", 0));
    case Trigger::NotFound:
        return Create(kind, ServerUrl("/status/404"), observer);
    case Trigger::OtherError:
        return Create(kind, ServerUrl("/status/500"), observer);
    case Trigger::Completed:
        return Create(kind, ServerUrl("/bytes/1000"), observer);
    default:
        return Create(kind, ServerUrl("/bytes/3000000"), observer);
    }
}

// The terminal code a service reports when the action does not cancel it; Header and Data fall to
// Completed because their transfer runs to the end.
int NaturalEnd(Trigger trigger)
{
    switch (trigger) {
    case Trigger::SizeKnown:
        return hftp::SizeKnown;
    case Trigger::NotFound:
        return hftp::NotFound;
    case Trigger::OtherError:
        return hftp::OtherError;
    default:
        return hftp::Completed;
    }
}

bool Ended(EndObserver& observer)
{
    return !observer.Terminals().empty();
}

class ReentrantClientTest : public ::testing::Test
{
protected:
    void TearDown() override { hftp::TearDownProcessObjects(); }
};

// Runs all 48 combinations of the two kinds, six triggers and four actions, each with fresh slots,
// observers and process objects.
TEST_F(ReentrantClientTest, EveryActionAtEveryEventEndsEachServiceOnce)
{
    const Kind kinds[] = {Kind::Pooled, Kind::Loner};
    const Trigger triggers[] = {Trigger::Header,   Trigger::Data,       Trigger::SizeKnown,
                                Trigger::NotFound, Trigger::OtherError, Trigger::Completed};
    const Action actions[] = {Action::ReleaseOwn, Action::ReleaseOther, Action::CreateNew,
                              Action::SendRequest};
    for (const Kind kind : kinds)
        for (const Trigger trigger : triggers)
            for (const Action action : actions) {
                SCOPED_TRACE(std::string(Name(kind)) + ", " + Name(trigger) + ", " + Name(action));
                Slot own, other, created;
                const boost::shared_ptr<ReleasedObserver> otherObserver =
                    boost::make_shared<ReleasedObserver>();
                const boost::shared_ptr<EndObserver> createdObserver = boost::make_shared<EndObserver>();
                std::promise<std::pair<int, std::string>> answer;
                std::future<std::pair<int, std::string>> answered = answer.get_future();
                std::function<void()> act;
                switch (action) {
                case Action::ReleaseOwn:
                    act = [&] { own.Release(); };
                    break;
                case Action::ReleaseOther:
                    act = [&] {
                        other.Release();
                        otherObserver->released = true;
                    };
                    break;
                case Action::CreateNew:
                    act = [&] { created.Set(Create(kind, ServerUrl("/bytes/100000"), createdObserver)); };
                    break;
                case Action::SendRequest:
                    act = [&] {
                        hftp::detail::ServerConnection().SendRequest(
                            7, ServerUrl("/bytes/5000"), "",
                            [&answer](int, int code, const std::string& text) {
                                answer.set_value({code, text});
                            });
                    };
                    break;
                }
                // The other service exists only for ReleaseOther; /stall/30 keeps it running, so
                // its release must end it with Cancelled.
                if (action == Action::ReleaseOther)
                    other.Set(Create(Kind::Pooled, ServerUrl("/stall/30"), otherObserver));
                const boost::shared_ptr<ActingObserver> observer =
                    boost::make_shared<ActingObserver>(trigger, act);
                own.Set(CreateFor(kind, trigger, observer));
                // Must follow Set: the acting observer's action waits for this signal.
                observer->Stored();

                // Waits for both, since the action may run before or after the service's terminal
                // event.
                ASSERT_TRUE(WaitUntil([&] { return observer->Acted() && Ended(*observer); }));
                if (action == Action::CreateNew) {
                    ASSERT_TRUE(WaitUntil([&] { return Ended(*createdObserver); }));
                    ASSERT_EQ(1u, createdObserver->Terminals().size());
                    EXPECT_EQ(hftp::Completed, createdObserver->Terminals()[0].code);
                    EXPECT_TRUE(createdObserver->Body() == PatternBody(100000));
                }
                if (action == Action::SendRequest) {
                    ASSERT_EQ(std::future_status::ready, answered.wait_for(std::chrono::seconds(30)));
                    const std::pair<int, std::string> got = answered.get();
                    EXPECT_EQ(hftp::Completed, got.first);
                    EXPECT_TRUE(got.second == PatternBody(5000));
                }
                // Releasing every slot, even empty ones, then tearing down inside the loop, leaves
                // no transfer or library thread for the next combination, as the thread count
                // check confirms.
                own.Release();
                created.Release();
                other.Release();
                hftp::TearDownProcessObjects();
                EXPECT_TRUE(WaitUntil([] { return CountLibraryThreads() == 0; }));

                // Only a release of its own service at a header or data event cancels; at the
                // terminal triggers the end has already been delivered, so ReleaseOwn at Completed
                // still expects Completed.
                const bool cancels =
                    action == Action::ReleaseOwn && (trigger == Trigger::Header || trigger == Trigger::Data);
                ASSERT_EQ(1u, observer->Terminals().size());
                EXPECT_EQ(cancels ? hftp::Cancelled : NaturalEnd(trigger), observer->Terminals()[0].code);
                if (action == Action::ReleaseOwn) {
                    EXPECT_EQ(0, observer->LateCalls());
                }
                if (action == Action::ReleaseOther) {
                    ASSERT_EQ(1u, otherObserver->Terminals().size());
                    EXPECT_EQ(hftp::Cancelled, otherObserver->Terminals()[0].code);
                    EXPECT_EQ(0, otherObserver->late.load());
                }
            }
}

// Whether a job posted to the shared worker now runs within about 30 s.
bool ReachesTheSharedWorker()
{
    // The promise is shared with the job, so a job that runs after the 30 s wait has given up
    // still has a live promise to set.
    const std::shared_ptr<std::promise<void>> reached = std::make_shared<std::promise<void>>();
    std::future<void> done = reached->get_future();
    PooledService::PostToSharedWorker([reached] { reached->set_value(); });
    return done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

// Needs the shared worker at every call, as an observer that sends server requests or starts
// pooled transfers does.
class WorkerNeedingObserver : public EndObserver
{
public:
    // Before the event is recorded: once the end is, the test may tear the shared worker down.
    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override
    {
        // Asked before the event is recorded; a miss means something held up the shared worker
        // while this observer was being called.
        blocked += ReachesTheSharedWorker() ? 0 : 1;
        return EndObserver::OnEvent(data, status);
    }

    bool OnHeader(hftp::IDownloadStatus* status) override
    {
        blocked += ReachesTheSharedWorker() ? 0 : 1;
        return EndObserver::OnHeader(status);
    }

    std::atomic<int> blocked{0};
};

// A server answer, on the shared worker, releases a loner whose download is under way: the
// release does not wait there for the loner's end, the loner's observer still reaches the
// shared worker, hears Cancelled once, and the loner's thread ends.
TEST_F(ReentrantClientTest, AServerAnswerCancelsALonerDownloadWithoutHoldingUpTheSharedWorker)
{
    // The stall path releases before any byte arrives; the slow path releases while data is still
    // flowing.
    for (const char* path : {"/stall/30", "/slow/3000000/100000"}) {
        SCOPED_TRACE(path);
        Slot loner;
        const boost::shared_ptr<WorkerNeedingObserver> observer = boost::make_shared<WorkerNeedingObserver>();
        loner.Set(Create(Kind::Loner, ServerUrl(path), observer));
        observer->WaitForHeader();
        std::promise<void> released;
        // The callback runs on the shared worker; if releasing the loner there waited for the
        // loner's end, the loner's observer could not reach the worker, and blocked would count
        // it.
        hftp::detail::ServerConnection().SendRequest(1, ServerUrl("/bytes/10"), "",
                                                     [&](int, int, const std::string&) {
                                                         loner.Release();
                                                         released.set_value();
                                                     });
        // The release has returned here, but the observer may still be hearing its end on the
        // loner's thread, hence the separate wait.
        released.get_future().wait();
        observer->WaitForEnd();
        hftp::TearDownProcessObjects();
        EXPECT_TRUE(WaitUntil([] { return CountLibraryThreads() == 0; }));
        const std::vector<Terminal> ends = observer->Terminals();
        ASSERT_EQ(1u, ends.size());
        EXPECT_EQ(hftp::Cancelled, ends[0].code);
        EXPECT_EQ(0, observer->blocked.load());
    }
}

// Throws from one kind of call; the answers are the usual ones otherwise.
class ThrowingObserver : public EndObserver
{
public:
    enum Where
    {
        Header,
        Data,
        Speed,
        Terminal
    };

    explicit ThrowingObserver(Where where) : where(where) {}

    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override
    {
        EndObserver::OnEvent(data, status);
        // Any event other than a data block counts as terminal.
        const bool terminal = status->GetEventCode() != hftp::DataReceived;
        if ((where == Data && !terminal) || (where == Terminal && terminal))
            throw std::runtime_error("observer failure");
        // Answers true whatever the base observer said, so only the throw can end the transfer
        // early.
        return true;
    }

    bool OnHeader(hftp::IDownloadStatus* status) override
    {
        EndObserver::OnHeader(status);
        if (where == Header)
            throw std::runtime_error("observer failure");
        return true;
    }

    // The first answer sizes the receive buffer when the service is built; the throw comes
    // from an answer asked before a block.
    std::uint32_t GetMaxReceiveSpeed() override
    {
        // The first answer passes, counting 0 to 1; every later one throws.
        if (where == Speed && speedAnswers++ > 0)
            throw std::runtime_error("observer failure");
        return EndObserver::GetMaxReceiveSpeed();
    }

private:
    Where where;
    std::atomic<int> speedAnswers{0};
};

TEST_F(ReentrantClientTest, AnObserverThatThrowsEndsItsTransferWithOneTerminalEvent)
{
    const struct
    {
        ThrowingObserver::Where where;
        Trigger ends;
        int code;
    } cases[] = {
        {ThrowingObserver::Header, Trigger::Completed, hftp::OtherError},
        {ThrowingObserver::Data, Trigger::Completed, hftp::OtherError},
        {ThrowingObserver::Speed, Trigger::Completed, hftp::OtherError},
        {ThrowingObserver::Terminal, Trigger::SizeKnown, hftp::SizeKnown},
        {ThrowingObserver::Terminal, Trigger::NotFound, hftp::NotFound},
        {ThrowingObserver::Terminal, Trigger::Completed, hftp::Completed},
    };
    for (const Kind kind : {Kind::Pooled, Kind::Loner})
        for (const auto& c : cases) {
            // The Where value is printed as its number, which to_string gives for the unscoped
            // enum.
            SCOPED_TRACE(std::string(Name(kind)) + ", throws at " + std::to_string(c.where) + ", " +
                         Name(c.ends));
            const boost::shared_ptr<ThrowingObserver> observer =
                boost::make_shared<ThrowingObserver>(c.where);
            std::unique_ptr<hftp::IService> service = CreateFor(kind, c.ends, observer);
            ASSERT_TRUE(WaitUntil([&] { return Ended(*observer); }));
            service.reset();
            // Torn down per case, so the thread count check sees only this case's threads gone.
            hftp::TearDownProcessObjects();
            EXPECT_TRUE(WaitUntil([] { return CountLibraryThreads() == 0; }));
            ASSERT_EQ(1u, observer->Terminals().size());
            EXPECT_EQ(c.code, observer->Terminals()[0].code);
        }
}

} // namespace
} // namespace test
} // namespace corvane
