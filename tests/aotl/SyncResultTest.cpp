/*
 * Tests SyncResult, which carries a synchronous call's value or error from the worker to the
 * caller. SyncCall assembles a call the way an active object does: WeakCall binds the body to a
 * weak pointer to the target, and HlpCall runs it and feeds its result to SetResult. The Job is
 * given SetException and SetDisposed as its two further actions. Each Body chooses one outcome,
 * and the case table gives the text Get must throw, empty for none.
 */
#include "aotl/detail/SyncResult.h"
#include "aotl/detail/ActiveJob.h"
#include "aotl/detail/HlpCall.h"
#include "aotl/detail/WeakCall.h"
#include "aotl/detail/WorkerThread.h"
#include "tests/aotl/Latch.h"
#include "tests/aotl/NoDeadlinePolicy.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace AOTL::detail;
using aotltest::Latch;
typedef ActiveJob<std::exception> Job;
typedef WorkerThread<struct SyncTestTag, Job, aotltest::NoDeadlinePolicy> Worker;

struct Target
{
    int handle = 7;
};

enum class Body
{
    Returns,
    ThrowsRuntimeError,
    ThrowsInt,
    TargetGone,
    Empty
};

// What a call on the target does, as the function a weakly bound call wraps.
template <class R>
boost::function<R(Target&)> CallBody(Body body)
{
    // Returns yields the address of the target's handle cast to R. TargetGone also takes this
    // branch, since its target is gone before the body could run.
    switch (body) {
    case Body::ThrowsRuntimeError:
        return [](Target&) -> R { throw std::runtime_error("handle lost"); };
    case Body::ThrowsInt:
        return [](Target&) -> R { throw 3; };
    case Body::Empty:
        // An empty function, so invoking it throws boost::bad_function_call.
        return boost::function<R(Target&)>();
    default:
        return [](Target& t) -> R { return R(&t.handle); };
    }
}

// The void body reuses the void* body and drops its value, so both result types see the same
// throws.
template <>
boost::function<void(Target&)> CallBody<void>(Body body)
{
    if (body == Body::Empty)
        return boost::function<void(Target&)>();
    const boost::function<void*(Target&)> inner = CallBody<void*>(body);
    return [inner](Target& t) { inner(t); };
}

// The two overloads are picked by the SyncResult type: the void sink takes no value, the pointer
// sink passes its argument on.
boost::function<void()> ResultSink(SyncResult<void, std::exception>& result)
{
    return boost::bind(&SyncResult<void, std::exception>::SetResult, &result);
}

boost::function<void(void* const&)> ResultSink(SyncResult<void*, std::exception>& result)
{
    return boost::bind(&SyncResult<void*, std::exception>::SetResult, &result, boost::placeholders::_1);
}

// A synchronous call assembled the way an active object does it; the target is gone for
// Body::TargetGone. Returns the result, or the text of the error that Get() threw.
template <class R>
std::string SyncCall(Worker& worker, Body body, R* value)
{
    boost::shared_ptr<Target> target = boost::make_shared<Target>();
    const boost::weak_ptr<Target> weak = target;
    // Resetting the only strong pointer leaves the weak one expired before the job is built.
    if (body == Body::TargetGone)
        target.reset();
    SyncResult<R, std::exception> result;
    boost::function<R()> call = WeakCall<Target, R>(weak, CallBody<R>(body));
    if (body == Body::Empty)
        call = boost::function<R()>(); // HlpCall with an empty call member
    // For TargetGone, target.get() is null here.
    worker.Post(
        Job(target.get(), HlpCall<R>(call, ResultSink(result)),
            boost::bind(&SyncResult<R, std::exception>::SetException, &result, boost::placeholders::_1),
            boost::bind(&SyncResult<R, std::exception>::SetDisposed, &result)));
    // Get either gives the value the worker stored or rethrows its error; the empty string
    // returned below means no error.
    try {
        if constexpr (std::is_void<R>::value)
            result.Get();
        else
            *value = result.Get();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

struct Case
{
    const char* name;
    Body body;
    bool hasValue;
    std::string errorText;
};

const Case cases[] = {
    {"value", Body::Returns, true, ""},
    {"runtime_error text", Body::ThrowsRuntimeError, false, "handle lost"},
    {"non-standard exception", Body::ThrowsInt, false, "Unknown exception"},
    {"target gone", Body::TargetGone, false, ""},
    {"empty call", Body::Empty, false, boost::bad_function_call().what()},
};

TEST(SyncResult, PointerCallOutcomes)
{
    Worker worker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts non-null, so a null afterwards proves the call wrote it.
        void* value = &worker; // anything but null
        EXPECT_EQ(SyncCall<void*>(worker, c.body, &value), c.errorText);
        if (c.hasValue) {
            EXPECT_NE(value, nullptr);
        } else if (c.errorText.empty()) {
            EXPECT_EQ(value, nullptr) << "a call on a gone target returns null";
        }
    }
}

TEST(SyncResult, VoidCallOutcomes)
{
    Worker worker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value pointer is unused for void, so a null is passed.
        EXPECT_EQ(SyncCall<void>(worker, c.body, static_cast<void*>(0)), c.errorText);
    }
}

TEST(SyncResult, GetGivesTheSameOutcomeEachTime)
{
    SyncResult<void*, std::exception> failed;
    // Stored once; each Get must rethrow it with the same text, so the first read does not use it
    // up.
    failed.SetException(std::runtime_error("twice"));
    for (int i = 0; i < 2; ++i) {
        try {
            failed.Get();
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "twice");
        }
    }
    int x = 0;
    SyncResult<void*, std::exception> valued;
    valued.SetResult(&x);
    EXPECT_EQ(valued.Get(), &x);
    EXPECT_EQ(valued.Get(), &x);
}

TEST(SyncResult, DestructorWaitsForTheJobAndSwallowsItsError)
{
    Worker worker;
    Latch blocker;
    // The first job blocks the worker, so the second is still queued when the SyncResult's scope
    // ends.
    worker.Post(Job(
        0, [&] { blocker.Wait(); }, Job::ErrorAction(), Job::Action()));
    bool bodyRan = false;
    boost::thread releaser;
    {
        SyncResult<void, std::exception> result;
        worker.Post(Job(
            0,
            HlpCall<void>(
                [&] {
                    bodyRan = true;
                    throw std::runtime_error("nobody asks");
                },
                ResultSink(result)),
            boost::bind(&SyncResult<void, std::exception>::SetException, &result, boost::placeholders::_1),
            Job::Action()));
        // Released from another thread, so this thread can reach the closing brace while the
        // worker is still blocked.
        releaser = boost::thread([&] { blocker.CountDown(); });
    } // blocks here until the job has failed; Get() was never called
    // The body ran before the destructor returned, and its error was not rethrown on this thread.
    EXPECT_TRUE(bodyRan);
    releaser.join();
}

} // namespace
