#include "tests/aotl/Latch.h"
#include "tests/aotl/Probe.h"
#include "tests/aotl/ThreadName.h"
#include "tests/support/ProcessThreads.h"
#include "tools/ThreadAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using aotltest::CurrentThread;
using aotltest::Latch;
using Tools::ThreadAdapter::Thread;

TEST(ThreadAdapter, DestroyingItLeavesTheThreadRunningToItsEnd)
{
    const std::size_t threads = corvane::test::BaselineThreadCount();
    Latch release;
    Latch finished;
    {
        Thread thread(
            [&] {
                release.Wait();
                finished.CountDown();
            },
            Thread::Action(), "adapter test");
    }
    release.CountDown();
    finished.Wait();
    EXPECT_EQ(threads, corvane::test::SettledThreadCount(threads)) << "the detached thread did not end";
}

TEST(ThreadAdapter, StopRunsTheStopActionOnTheCallerAndJoinWaitsForTheBody)
{
    Latch bodyDone;
    aotltest::ThreadId stoppedOn = 0;
    std::string name;
    Thread thread(
        [&] {
            name = aotltest::CurrentThreadName();
            bodyDone.CountDown();
        },
        [&] { stoppedOn = CurrentThread(); }, "hftp::ServicesManager");
    thread.Stop();
    EXPECT_EQ(stoppedOn, CurrentThread());
    bodyDone.Wait();
    thread.Join(); // the body has returned already
    thread.Join(); // no thread any more
    if (!name.empty()) {
        EXPECT_EQ(name, aotltest::ExpectedThreadName("hftp::ServicesManager"));
    }
}

} // namespace
