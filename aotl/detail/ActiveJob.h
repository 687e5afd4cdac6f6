#pragma once

#include "aotl/detail/ErrorCopy.h"
#include "aotl/disposed_exception.h"

#include <boost/function.hpp>
#include <utility>

namespace AOTL {
namespace detail {

// One queued piece of work for a worker, with what to do when it fails or finds its target
// gone. A job is a value; each copy owns copies of its callables, any of which may be empty.
template <class E>
class ActiveJob
{
public:
    typedef boost::function<void()> Action;
    // Takes the error by reference: a copy as a plain E would drop its text.
    typedef boost::function<void(const E&)> ErrorAction;

    ActiveJob()
        : target(0)
    {
    }

    ActiveJob(void* target, Action work, ErrorAction onError, Action onDisposed)
        : target(target)
        , work(std::move(work))
        , onError(std::move(onError))
        , onDisposed(std::move(onDisposed))
    {
    }

    // The object the job acts on (null for a job that creates it); the worker never reads it.
    void* Target() const
    {
        return target;
    }

    // Runs the work; nothing it throws leaves this call except from the error actions.
    void Execute() const
    {
        if (!work)
            return;
        try {
            work();
        } catch (const boost::disposed_exception&) {
            if (onDisposed)
                onDisposed();
        } catch (const E& error) {
            Fail(error);
        } catch (...) {
            Fail(ErrorCopy<E>("Unknown exception"));
        }
    }

    // Hands a text-only copy of error to the error action.
    void Fail(const E& error) const
    {
        if (!onError)
            return;
        try {
            onError(ErrorCopy<E>(error.what()));
        } catch (const boost::disposed_exception&) {
        }
    }

private:
    void* target;
    Action work;
    ErrorAction onError;
    Action onDisposed;
};

} // namespace detail
} // namespace AOTL
