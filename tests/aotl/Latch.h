#pragma once

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

namespace aotltest {

// Opens once CountDown has been called count times; Wait blocks until then.
class Latch
{
public:
    explicit Latch(int count = 1) : count(count) {}

    void CountDown()
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        if (count > 0 && --count == 0)
            condition.notify_all();
    }

    void Wait()
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        while (count > 0)
            condition.wait(lock);
    }

    bool IsOpen()
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        return count == 0;
    }

private:
    boost::mutex mutex;
    boost::condition_variable condition;
    int count;
};

// Counts the latch down when the last copy of the object holding it is destroyed: bound into
// a job, it tells when a worker has let go of every copy of that job.
class Sentinel
{
public:
    explicit Sentinel(Latch& gone) : gone(gone) {}

    ~Sentinel() { gone.CountDown(); }

private:
    Latch& gone;
};

} // namespace aotltest
