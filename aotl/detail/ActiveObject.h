#pragma once

#include "aotl/detail/ActiveJob.h"
#include "aotl/detail/HlpCall.h"
#include "aotl/detail/SyncResult.h"
#include "aotl/detail/WeakCall.h"

#include <boost/bind/bind.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <type_traits>
#include <utility>

namespace AOTL {
namespace detail {

// Owns one T that lives on a worker chosen by ThreadPolicy: T is built there, every call on it
// runs there, and it is destroyed there. Calls are callables taking T& (a member function with
// its arguments bound, e.g. boost::bind(&T::Member, _1, args...)).
template <class T, class ThreadPolicy>
class ActiveObject : private boost::noncopyable
{
public:
    typedef typename ThreadPolicy::Error Error;
    typedef typename ThreadPolicy::Job Job;

    // Builds T from the arguments on the worker and returns when it exists; throws an Error
    // with the text of what T's constructor threw. The arguments are used by reference.
    template <class... Args>
    explicit ActiveObject(Args&&... args)
    {
        if (policy.IsWorkerThread()) {
            SetObject(new T(std::forward<Args>(args)...));
            return;
        }
        SyncResult<void, Error> result;
        const HlpCall<void> create([&]() { SetObject(new T(std::forward<Args>(args)...)); },
                                   ResultSink(result));
        policy.Post(Job(0, create, ErrorSink(result), typename Job::Action()));
        result.Get();
    }

    // Destroys T on the worker after every job queued before, then releases the worker.
    ~ActiveObject()
    {
        if (policy.IsWorkerThread()) {
            ResetObject();
        } else {
            SyncResult<void, Error> result;
            const HlpCall<void> destroy(boost::bind(&ActiveObject::ResetObject, this), ResultSink(result));
            policy.Post(Job(object.get(), destroy, typename Job::ErrorAction(), typename Job::Action()));
            result.Get();
        }
        object.reset();
    }

    // Queues f; its errors, and its run on an object already gone, are dropped. The job holds
    // the object weakly and runs f only while it still exists.
    template <class F>
    void Post(const F& f)
    {
        policy.Post(Job::OnObject(object.get(), boost::weak_ptr<void>(object),
                                  [f](void* target) { f(*static_cast<T*>(target)); }));
    }

    // Runs f on the worker and returns its result, or throws an Error with the text of what it
    // threw. On an object already gone it returns a default result. On the worker itself f
    // runs at once: a queued job would wait behind the caller for ever.
    template <class F>
    typename std::invoke_result<const F&, T&>::type Call(const F& f)
    {
        typedef typename std::invoke_result<const F&, T&>::type R;
        if (policy.IsWorkerThread())
            return CallDirectly<R>(f);
        SyncResult<R, Error> result;
        const HlpCall<R> call(WeakCall<T, R>(object, f), ResultSink(result));
        policy.Post(Job(object.get(), call, ErrorSink(result),
                        boost::bind(&SyncResult<R, Error>::SetDisposed, &result)));
        return result.Get();
    }

    bool IsWorkerThread() const { return policy.IsWorkerThread(); }

    // Job bodies, run on the worker.
    void SetObject(T* created) { object.reset(created); }

    void ResetObject() { object.reset(); }

private:
    template <class R, class F>
    R CallDirectly(const F& f)
    {
        const boost::shared_ptr<T> strong = object;
        if (!strong)
            return R();
        return f(*strong);
    }

    template <class R>
    static typename HlpCall<R>::ResultAction ResultSink(SyncResult<R, Error>& result)
    {
        return boost::bind(&SyncResult<R, Error>::SetResult, &result, boost::placeholders::_1);
    }

    static HlpCall<void>::ResultAction ResultSink(SyncResult<void, Error>& result)
    {
        return boost::bind(&SyncResult<void, Error>::SetResult, &result);
    }

    template <class R>
    static typename Job::ErrorAction ErrorSink(SyncResult<R, Error>& result)
    {
        return boost::bind(&SyncResult<R, Error>::SetException, &result, boost::placeholders::_1);
    }

    ThreadPolicy policy;
    boost::shared_ptr<T> object;
};

} // namespace detail
} // namespace AOTL
