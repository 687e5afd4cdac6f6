/*
 * Tests the Thread wrapper, which takes a body, a stop action and a name. Destroying a Thread
 * object leaves its body running to the end. Stop calls the stop action on the calling thread.
 * Join can be called again once the thread is gone, and it waits for a body that is still running.
 */
#include "tools/ThreadAdapter.h"
#include "tests/aotl/Latch.h"
#include "tests/aotl/Probe.h"
#include "tests/aotl/ThreadName.h"
#include "tests/support/ProcessThreads.h"

#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

using aotltest::CurrentThread;
using aotltest::Latch;
using Tools::ThreadAdapter::Thread;

TEST(ThreadAdapter, DestroyingItLeavesTheThreadRunningToItsEnd)
{
    // The baseline is taken before the thread exists, so the settled count can be compared with it
    // after the body ends.
    const std::size_t threads = corvane::test::BaselineThreadCount();
    Latch release;
    Latch finished;
    {
        // The Thread object goes out of scope while its body is still blocked on release, so the
        // test checks that destruction does not cut the body short.
        Thread thread(
            [&] {
                release.Wait();
                finished.CountDown();
            },
            Thread::Action(), "adapter test");
    }
    release.CountDown();
    finished.Wait();
    // The finished latch only shows the body reached its end; matching the baseline count also
    // shows that the detached thread itself has exited.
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
    // The stop action records the thread it ran on, so equality here means Stop called it directly
    // on the test thread.
    EXPECT_EQ(stoppedOn, CurrentThread());
    bodyDone.Wait();
    thread.Join(); // the body has returned already
    // The thread has already been joined, so this second Join has nothing to wait for and must
    // simply return.
    thread.Join(); // no thread any more
    // On Linux the 21-character name is compared with its first 15 characters only.
    EXPECT_EQ(name, aotltest::ExpectedThreadName("hftp::ServicesManager"));
}

// The body cannot end before Join has been called, so Join has to wait for it.
TEST(ThreadAdapter, JoinWaitsForABodyStillRunning)
{
    std::atomic<bool> joining(false);
    std::atomic<bool> finished(false);
    Latch release;
    Thread thread(
        [&] {
            release.Wait();
            finished = true;
        },
        Thread::Action(), "adapter test");
    // The releaser frees the body only once the joining flag is set, so the body is still blocked
    // when Join is reached.
    boost::thread releaser([&] {
        while (!joining)
            boost::this_thread::yield();
        release.CountDown();
    });
    joining = true;
    thread.Join();
    EXPECT_TRUE(finished);
    releaser.join();
}

} // namespace
