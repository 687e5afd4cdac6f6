#pragma once

#include "aotl/detail/ErrorCopy.h"
#include "aotl/disposed_exception.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <memory>
#include <utility>
#include <variant>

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
    // Work on an object the job refers to weakly, given the object's address.
    typedef boost::function<void(void*)> ObjectAction;

    ActiveJob()
        : target(0)
    {
    }

    ActiveJob(void* target, Action work, ErrorAction onError, Action onDisposed)
        : target(target)
        , work(std::move(work))
        , handlers(Handlers::Make(std::move(onError), std::move(onDisposed)))
    {
    }

    // A job whose work acts on an object that may be gone by the time it runs: the job refers
    // to it weakly through guard, and a job that finds it gone takes the disposed action. The
    // weak reference lives in the job rather than in the work, so that a member call fits the
    // callable's own storage and posting allocates nothing.
    ActiveJob(void* target, boost::weak_ptr<void> guard, ObjectAction work, ErrorAction onError,
        Action onDisposed)
        : target(target)
        , guard(std::move(guard))
        , work(std::move(work))
        , handlers(Handlers::Make(std::move(onError), std::move(onDisposed)))
    {
    }

    ActiveJob(const ActiveJob& other)
        : target(other.target)
        , guard(other.guard)
        , work(other.work)
        , handlers(other.handlers ? new Handlers(*other.handlers) : 0)
    {
    }

    // Not throwing, so that a growing queue moves its jobs rather than copying them. Moving a
    // callable only moves its stored pointer or copies a small bound call.
    ActiveJob(ActiveJob&& other) noexcept
        : target(other.target)
        , guard(std::move(other.guard))
        , work(std::move(other.work))
        , handlers(std::move(other.handlers))
    {
    }

    ActiveJob& operator=(ActiveJob other)
    {
        target = other.target;
        guard = std::move(other.guard);
        work = std::move(other.work);
        handlers = std::move(other.handlers);
        return *this;
    }

    // The object the job acts on (null for a job that creates it); the worker never reads it.
    void* Target() const
    {
        return target;
    }

    // Runs the work; nothing it throws leaves this call except from the error actions.
    void Execute() const
    {
        if (const Action* plain = std::get_if<Action>(&work)) {
            if (*plain)
                Run(*plain);
            return;
        }
        const ObjectAction& call = std::get<ObjectAction>(work);
        if (!call)
            return;
        // Held until the work returns: the work may release the object's last owner.
        const boost::shared_ptr<void> object = guard.lock();
        if (!object) {
            Disposed();
            return;
        }
        Run([&call, &object] { call(object.get()); });
    }

    // Hands a text-only copy of error to the error action.
    void Fail(const E& error) const
    {
        if (!handlers || !handlers->onError)
            return;
        try {
            handlers->onError(ErrorCopy<E>(error.what()));
        } catch (const boost::disposed_exception&) {
        }
    }

private:
    template <class Work>
    void Run(const Work& run) const
    {
        try {
            run();
        } catch (const boost::disposed_exception&) {
            Disposed();
        } catch (const E& error) {
            Fail(error);
        } catch (...) {
            Fail(ErrorCopy<E>("Unknown exception"));
        }
    }

    void Disposed() const
    {
        if (handlers && handlers->onDisposed)
            handlers->onDisposed();
    }

    // The error and disposed actions, kept apart from the job: most jobs have neither, and a
    // small job is cheap to queue.
    struct Handlers
    {
        static std::unique_ptr<Handlers> Make(ErrorAction onError, Action onDisposed)
        {
            if (!onError && !onDisposed)
                return nullptr;
            return std::unique_ptr<Handlers>(new Handlers{std::move(onError), std::move(onDisposed)});
        }

        ErrorAction onError;
        Action onDisposed;
    };

    void* target;
    boost::weak_ptr<void> guard;
    std::variant<Action, ObjectAction> work;
    std::unique_ptr<Handlers> handlers;
};

} // namespace detail
} // namespace AOTL
