// The main of every GoogleTest program: the tests run under a watchdog that ends the program,
// naming the test, when one of them runs longer than CORVANE_TEST_WATCHDOG seconds (default
// four minutes). A lost wake-up then fails as that test within minutes, rather than as an
// unnamed program killed by ctest's limit.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

const long DefaultLimitSeconds = 240;

long LimitSeconds()
{
    const char* text = std::getenv("CORVANE_TEST_WATCHDOG");
    const long seconds = text ? std::strtol(text, nullptr, 10) : 0;
    return seconds > 0 ? seconds : DefaultLimitSeconds;
}

// Watches one test at a time from a thread of its own, started before the first test and
// joined after the last.
class Watchdog : public testing::EmptyTestEventListener
{
public:
    explicit Watchdog(std::chrono::seconds limit) : limit(limit), thread([this] { Watch(); }) {}

    ~Watchdog() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        changed.notify_one();
        thread.join();
    }

    void OnTestStart(const testing::TestInfo& test) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            running = std::string(test.test_suite_name()) + "." + test.name();
            ++generation;
        }
        changed.notify_one();
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            running.clear();
            ++generation;
        }
        changed.notify_one();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished) {
            if (running.empty()) {
                changed.wait(lock);
                continue;
            }
            const unsigned long watched = generation;
            if (changed.wait_for(lock, limit, [&] { return finished || generation != watched; }))
                continue;
            Bite();
        }
    }

    // The test's own thread is stuck: report from here and end the process.
    void Bite()
    {
        std::fprintf(stderr, "\n[  HUNG    ] %s still ran after %lld s: the watchdog ends the program\n",
                     running.c_str(), static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::fflush(stdout);
        std::_Exit(3);
    }

    const std::chrono::seconds limit;
    std::mutex mutex;
    std::condition_variable changed;
    std::string running;
    unsigned long generation = 0;
    bool finished = false;
    std::thread thread;
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    Watchdog* watchdog = new Watchdog(std::chrono::seconds(LimitSeconds()));
    listeners.Append(watchdog);
    const int result = RUN_ALL_TESTS();
    delete listeners.Release(watchdog);
    return result;
}
