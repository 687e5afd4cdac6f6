#pragma once

#include "aotl/detail/ErrorCopy.h"
#include "aotl/disposed_exception.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <cstddef>
#include <new>
#include <utility>

namespace AOTL {
namespace detail {

// One queued piece of work for a worker, with what to do when it fails or finds its target
// gone. A job is a value; each copy owns copies of its callables, any of which may be empty.
//
// A job is small, because a backlog of jobs is as large as its jobs: the work sits in the job's
// own storage, next to the weak reference a posted call needs, and the error and disposed
// actions, which only synchronous jobs have, live apart from it.
template <class E>
class ActiveJob
{
public:
    typedef boost::function<void()> Action;
    // Takes the error by reference: a copy as a plain E would drop its text.
    typedef boost::function<void(const E&)> ErrorAction;

    ActiveJob() : target(0), kind(0) {}

    ActiveJob(void* target, Action work, ErrorAction onError, Action onDisposed) : target(target), kind(0)
    {
        if (!onError && !onDisposed) {
            Store<PlainWork>(std::move(work));
            return;
        }
        Store<HandledWork>(new Handled{std::move(work), std::move(onError), std::move(onDisposed)});
    }

    // A job that runs call(object) on an object it refers to weakly through guard, object being
    // the guarded object's address; a job that finds the object gone does nothing. The weak
    // reference and a member function bound with an argument fit the job's own storage, so
    // posting such a call allocates nothing.
    template <class Call>
    static ActiveJob OnObject(void* target, boost::weak_ptr<void> guard, const Call& call)
    {
        ActiveJob job;
        job.target = target;
        job.template Store<ObjectWork<Call>>(ObjectCall<Call>{std::move(guard), call});
        return job;
    }

    ActiveJob(const ActiveJob& other) : target(other.target), kind(other.kind)
    {
        if (kind)
            kind->copy(storage, other.storage);
    }

    // Not throwing, so that the queue moves jobs rather than copying them. Moving a stored call
    // only moves a pointer or copies a small bound call.
    ActiveJob(ActiveJob&& other) noexcept : target(other.target), kind(other.kind)
    {
        if (kind)
            kind->move(storage, other.storage);
        other.kind = 0;
    }

    ActiveJob& operator=(ActiveJob other) noexcept
    {
        Clear();
        target = other.target;
        kind = other.kind;
        if (kind)
            kind->move(storage, other.storage);
        other.kind = 0;
        return *this;
    }

    ~ActiveJob() { Clear(); }

    // The object the job acts on (null for a job that creates it); the worker never reads it.
    void* Target() const { return target; }

    // Runs the work; nothing it throws leaves this call except from the error actions.
    void Execute() const
    {
        if (kind)
            kind->execute(*this);
    }

    // Hands a text-only copy of error to the error action.
    void Fail(const E& error) const
    {
        const Handled* const handled = Handlers();
        if (!handled || !handled->onError)
            return;
        try {
            handled->onError(ErrorCopy<E>(error.what()));
        } catch (const boost::disposed_exception&) {
        }
    }

private:
    struct Handled
    {
        Action work;
        ErrorAction onError;
        Action onDisposed;
    };

    template <class Call>
    struct ObjectCall
    {
        boost::weak_ptr<void> guard;
        Call call;
    };

    // What a job does with its storage, by the kind of work it holds.
    struct Kind
    {
        void (*copy)(void* to, const void* from);
        // Leaves from destroyed.
        void (*move)(void* to, void* from) noexcept;
        void (*destroy)(void* stored) noexcept;
        void (*execute)(const ActiveJob& job);
        const Handled* (*handlers)(const void* stored);
    };

    // Room for the weak reference and a member function bound with one argument.
    static const std::size_t storageSize = 40;

    // Keeps a Value in the job's storage when it fits, else on the heap with its pointer in the
    // storage.
    template <class Value>
    struct Stored
    {
        static const bool inPlace = sizeof(Value) <= storageSize && alignof(Value) <= alignof(void*);

        static Value& Get(void* stored)
        {
            if constexpr (inPlace)
                return *static_cast<Value*>(stored);
            else
                return **static_cast<Value**>(stored);
        }

        static const Value& Get(const void* stored) { return Get(const_cast<void*>(stored)); }

        static void Make(void* stored, Value&& value)
        {
            if constexpr (inPlace)
                new (stored) Value(std::move(value));
            else
                new (stored) Value*(new Value(std::move(value)));
        }

        static void Copy(void* to, const void* from) { Make(to, Value(Get(from))); }

        static void Move(void* to, void* from) noexcept
        {
            if constexpr (inPlace) {
                new (to) Value(std::move(Get(from)));
                Destroy(from);
            } else {
                new (to) Value*(*static_cast<Value**>(from));
            }
        }

        static void Destroy(void* stored) noexcept
        {
            if constexpr (inPlace)
                static_cast<Value*>(stored)->~Value();
            else
                delete *static_cast<Value**>(stored);
        }
    };

    static const Handled* NoHandlers(const void*) { return 0; }

    // Work without error or disposed actions.
    struct PlainWork : Stored<Action>
    {
        typedef Action Value;

        static void Execute(const ActiveJob& job)
        {
            const Action& work = Stored<Action>::Get(static_cast<const void*>(job.storage));
            if (work)
                job.Run(work);
        }

        static constexpr Kind kind = {&PlainWork::Copy, &PlainWork::Move, &PlainWork::Destroy,
                                      &PlainWork::Execute, &NoHandlers};
    };

    // Work with its error and disposed actions, kept together on the heap.
    struct HandledWork
    {
        typedef Handled* Value;

        static void Copy(void* to, const void* from) { new (to) Handled*(new Handled(Handlers(from))); }

        static void Move(void* to, void* from) noexcept { new (to) Handled*(*static_cast<Handled**>(from)); }

        static void Destroy(void* stored) noexcept { delete *static_cast<Handled**>(stored); }

        static void Make(void* stored, Handled*&& handled) { new (stored) Handled*(handled); }

        static const Handled& Handlers(const void* stored) { return **static_cast<Handled* const*>(stored); }

        static const Handled* HandlersOf(const void* stored) { return &Handlers(stored); }

        static void Execute(const ActiveJob& job)
        {
            const Handled& handled = Handlers(job.storage);
            if (handled.work)
                job.Run(handled.work);
        }

        static constexpr Kind kind = {&HandledWork::Copy, &HandledWork::Move, &HandledWork::Destroy,
                                      &HandledWork::Execute, &HandledWork::HandlersOf};
    };

    // A call on a weakly held object, without error or disposed actions.
    template <class Call>
    struct ObjectWork : Stored<ObjectCall<Call>>
    {
        typedef ObjectCall<Call> Value;

        static void Execute(const ActiveJob& job)
        {
            const Value& work = Stored<Value>::Get(static_cast<const void*>(job.storage));
            // Held until the call returns: the call may release the object's last owner.
            const boost::shared_ptr<void> object = work.guard.lock();
            if (!object)
                return;
            job.Run([&work, &object] { work.call(object.get()); });
        }

        static constexpr Kind kind = {&ObjectWork::Copy, &ObjectWork::Move, &ObjectWork::Destroy,
                                      &ObjectWork::Execute, &NoHandlers};
    };

    template <class Work>
    void Store(typename Work::Value&& value)
    {
        Work::Make(storage, std::move(value));
        kind = &Work::kind;
    }

    void Clear() noexcept
    {
        if (kind)
            kind->destroy(storage);
        kind = 0;
    }

    const Handled* Handlers() const { return kind ? kind->handlers(storage) : 0; }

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
        const Handled* const handled = Handlers();
        if (handled && handled->onDisposed)
            handled->onDisposed();
    }

    void* target;
    const Kind* kind;
    alignas(void*) unsigned char storage[storageSize];
};

} // namespace detail
} // namespace AOTL
