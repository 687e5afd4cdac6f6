#pragma once

#include "aotl/detail/ErrorCopy.h"

#include <boost/noncopyable.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <string>

namespace AOTL {
namespace detail {

// What every result cell shares: completion, the error text and the disposed flag.
template <class E>
class SyncOutcome : private boost::noncopyable
{
public:
    void SetException(const E& e)
    {
        Lock lock(mutex);
        error = ErrorCopy<E>(e.what());
        failed = true;
        Complete();
    }

    void SetDisposed()
    {
        Lock lock(mutex);
        disposed = true;
        Complete();
    }

protected:
    typedef boost::unique_lock<boost::mutex> Lock;

    SyncOutcome() : error(std::string()), done(false), failed(false), disposed(false) {}

    // For the destructors of the cells: the job holds pointers to the cell until it
    // completes, so a cell outlives its job; an error nobody asked for is dropped.
    void AwaitCompletion()
    {
        Lock lock(mutex);
        WaitDone(lock);
    }

    // Waits for completion and throws the stored error, if any; returns whether the target
    // was gone.
    bool WaitOutcome(Lock& lock)
    {
        WaitDone(lock);
        if (failed)
            throw error;
        return disposed;
    }

    // Call with the lock held; the waiter may destroy the cell as soon as it is released.
    void Complete()
    {
        done = true;
        condition.notify_all();
    }

    boost::mutex mutex;

private:
    void WaitDone(Lock& lock)
    {
        while (!done)
            condition.wait(lock);
    }

    boost::condition_variable condition;
    ErrorCopy<E> error;
    bool done;
    bool failed;
    bool disposed;
};

// The cell a synchronous caller waits on for the result R of a call run on a worker.
template <class R, class E>
class SyncResult : public SyncOutcome<E>
{
public:
    SyncResult() : value() {}

    ~SyncResult() { this->AwaitCompletion(); }

    void SetResult(const R& result)
    {
        Lock lock(this->mutex);
        value = result;
        this->Complete();
    }

    // Blocks until the call completed; throws an E with its error text, or returns its value
    // (a default R when the target was gone).
    R Get()
    {
        Lock lock(this->mutex);
        if (this->WaitOutcome(lock))
            return R();
        return value;
    }

private:
    typedef typename SyncOutcome<E>::Lock Lock;

    R value;
};

template <class E>
class SyncResult<void, E> : public SyncOutcome<E>
{
public:
    ~SyncResult() { this->AwaitCompletion(); }

    void SetResult()
    {
        Lock lock(this->mutex);
        this->Complete();
    }

    void Get()
    {
        Lock lock(this->mutex);
        this->WaitOutcome(lock);
    }

private:
    typedef typename SyncOutcome<E>::Lock Lock;
};

} // namespace detail
} // namespace AOTL
