/*
 * Typed tests that run the same checks on an active object under two policies: one gives each
 * object its own worker thread, the other has objects share a worker. Each test builds a Probe
 * through ActiveObject, which constructs, calls and destroys it on the worker. The test reads what
 * happened from a Record shared with the probe. Latches hold the worker at chosen points so calls
 * can be queued behind a running job. TearDown destroys the shared worker after every test.
 */
#include "aotl/aotl.h"
#include "tests/aotl/Latch.h"
#include "tests/aotl/NoDeadlinePolicy.h"
#include "tests/aotl/Probe.h"
#include "tests/support/ProcessThreads.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace aotltest;
using boost::placeholders::_1;
struct ProbeTag;
// Both policies use one tag and the no-deadline wait policy, so a missed wake-up hangs a test
// instead of being hidden by a timed recheck.
typedef AOTL::OwnThread<ProbeTag, std::exception, aotltest::NoDeadlinePolicy> Own;
typedef AOTL::SharedThread<ProbeTag, std::exception, aotltest::NoDeadlinePolicy> Shared;

template <class Policy>
class ActiveObjectTest : public ::testing::Test
{
protected:
    typedef AOTL::detail::ActiveObject<Probe, Policy> Object;

    void TearDown() override { Shared::DestroyWorker(); }

    // Waits until the worker has run everything queued so far.
    static void Drain(Object& object) { object.Call(boost::bind(&Probe::Handle, _1)); }
};

typedef ::testing::Types<Own, Shared> Policies;
TYPED_TEST_SUITE(ActiveObjectTest, Policies);

TYPED_TEST(ActiveObjectTest, ObjectIsBuiltCalledAndDestroyedOnTheWorker)
{
    Record record;
    int constructions = 0;
    ThreadId worker = 0;
    {
        typename TestFixture::Object object(record, constructions);
        EXPECT_EQ(constructions, 1) << "constructor arguments are passed by reference";
        EXPECT_FALSE(object.IsWorkerThread());
        worker = object.Call(boost::bind(&Probe::Thread, _1));
        // IsWorkerThread is true when asked from inside a job and false on the creating thread.
        EXPECT_TRUE(object.Call([&object](Probe&) { return object.IsWorkerThread(); }));
    }
    // Once the block ends, the Probe has been destroyed, and its recorded thread ids show both
    // construction and destruction ran on the worker.
    EXPECT_NE(worker, CurrentThread());
    EXPECT_EQ(record.ConstructedOn(), worker);
    EXPECT_EQ(record.DestroyedOn(), worker);
}

TYPED_TEST(ActiveObjectTest, CallReturnsTheResultOrThrowsTheErrorText)
{
    Record record;
    int constructions = 0;
    typename TestFixture::Object object(record, constructions);

    EXPECT_EQ(object.Call(boost::bind(&Probe::Add, _1, 2, 3)), 5);
    // Handle returns the address of a member of the Probe, so equal pointers from two calls show
    // every call reaches the same object.
    void* const handle = object.Call(boost::bind(&Probe::Handle, _1));
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(object.Call(boost::bind(&Probe::Handle, _1)), handle);
    object.Call(boost::bind(&Probe::Note, _1, std::string("void call")));
    // A void Call returns only after its job has run, so the note is already recorded here.
    EXPECT_EQ(record.Entries(), std::vector<std::string>{"void call"});

    const struct
    {
        const char* name;
        boost::function<void(Probe&)> call;
        const char* text;
    } failures[] = {
        {"runtime_error", boost::bind(&Probe::Fail, _1, std::string("quota exceeded")), "quota exceeded"},
        {"non-standard", boost::bind(&Probe::FailOddly, _1), "Unknown exception"},
    };
    // A runtime_error keeps its text across the thread. The thrown int is not a std::exception, so
    // it arrives as a std::exception reading Unknown exception.
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        try {
            object.Call(f.call);
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), f.text);
        }
    }
}

TYPED_TEST(ActiveObjectTest, ConstructorErrorReachesTheCreator)
{
    const struct
    {
        bool standard;
        const char* text;
    } cases[] = {{true, "refused"}, {false, "Unknown exception"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Record record;
        try {
            // A Refusal selects the Probe constructor that throws, so construction fails on the
            // worker and the error is rethrown to the creator.
            typename TestFixture::Object object(record, Refusal{c.standard});
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        // No Probe was built, so no destructor ran and nothing was recorded.
        EXPECT_TRUE(record.Entries().empty());
    }
    // A shared worker still attached to the failed objects would never let TearDown finish.
}

TYPED_TEST(ActiveObjectTest, PostedCallsRunInOrderAndLoseTheirErrors)
{
    Record record;
    int constructions = 0;
    typename TestFixture::Object object(record, constructions);
    // Post returns at once. The two failing jobs lose their errors on the worker without stopping
    // the jobs behind them, so only a and b are recorded, in posting order.
    object.Post(boost::bind(&Probe::Note, _1, std::string("a")));
    object.Post(boost::bind(&Probe::Fail, _1, std::string("dropped")));
    object.Post(boost::bind(&Probe::FailOddly, _1));
    object.Post(boost::bind(&Probe::Note, _1, std::string("b")));
    TestFixture::Drain(object);
    EXPECT_EQ(record.Entries(), (std::vector<std::string>{"a", "b"}));
}

TYPED_TEST(ActiveObjectTest, DestructorWaitsForTheRunningCallThenDestroys)
{
    Record record;
    int constructions = 0;
    typename TestFixture::Object* object = new typename TestFixture::Object(record, constructions);
    Latch entered;
    Latch release;
    object->Post(boost::bind(&Probe::Block, _1, boost::ref(entered), boost::ref(release)));
    // The worker is now inside Block, so the delete on the destroyer thread has to wait for it.
    entered.Wait();
    boost::thread destroyer([&] {
        delete object;
        record.Add("destructor returned");
    });
    // The expected order holds whenever the destroyer reaches its delete: the destructor returns
    // only after the running call has ended and the Probe has been destroyed.
    release.CountDown();
    destroyer.join();
    EXPECT_EQ(record.Entries(), (std::vector<std::string>{"block ends", "destroyed", "destructor returned"}));
}

TYPED_TEST(ActiveObjectTest, CallFromTheWorkerRunsAtOnce)
{
    Record record;
    int constructions = 0;
    typename TestFixture::Object object(record, constructions);
    // Queued, the inner call would wait behind the job that waits for it.
    const int sum = object.Call([&object](Probe&) {
        const int inner = object.Call(boost::bind(&Probe::Add, _1, 20, 22));
        return inner;
    });
    // 20 + 22 ran immediately inside the outer job; had it been queued, the outer Call would never
    // have returned.
    EXPECT_EQ(sum, 42);
}

TYPED_TEST(ActiveObjectTest, DestroyedFromItsOwnJob)
{
    typedef typename TestFixture::Object Object;
    // The process thread count before the object exists, so the end of an own worker thread can be
    // checked later.
    const std::size_t threads = corvane::test::BaselineThreadCount();
    Record record;
    int constructions = 0;
    Object* const object = new Object(record, constructions);
    const ThreadId worker = object->Call(boost::bind(&Probe::Thread, _1));
    Latch entered;
    Latch release;
    object->Post(boost::bind(&Probe::Block, _1, boost::ref(entered), boost::ref(release)));
    entered.Wait(); // the worker is held until both calls below are queued
    Latch released;
    {
        const boost::shared_ptr<Sentinel> sentinel = boost::make_shared<Sentinel>(released);
        // The job captures the object and a Sentinel by copy, so released opens only once the
        // worker has dropped every copy of this job.
        object->Post([object, sentinel](Probe& probe) {
            probe.Note("last job");
            delete object;
            probe.Note("still alive"); // the running call keeps its object until it returns
        });
    }
    // Queued behind the deleting job; the expected record shows it never runs.
    object->Post(boost::bind(&Probe::Note, _1, std::string("queued behind")));
    release.CountDown();
    released.Wait();
    // The shared worker keeps running after the object is gone. A marker job is posted and awaited
    // so the worker has passed the dropped call before the record is read.
    if constexpr (std::is_same<TypeParam, Shared>::value) {
        Latch drained; // the shared worker runs on: let it reach the queued call
        Shared::Worker()->Post(typename Shared::Job(
            0, [&] { drained.CountDown(); }, typename Shared::Job::ErrorAction(),
            typename Shared::Job::Action()));
        drained.Wait();
    } else {
        // An own worker thread must end after its object is deleted, bringing the thread count
        // back to the baseline.
        EXPECT_EQ(threads, corvane::test::SettledThreadCount(threads)) << "the own thread did not end";
    }
    // still alive comes after the delete and destroyed comes last, so the Probe lives on until the
    // job that deleted its object returns.
    EXPECT_EQ(record.Entries(),
              (std::vector<std::string>{"block ends", "last job", "still alive", "destroyed"}));
    EXPECT_EQ(record.DestroyedOn(), worker);
}

} // namespace
