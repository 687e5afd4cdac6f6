#pragma once

#include <boost/function.hpp>

namespace AOTL {
namespace detail {

// The work of a synchronous job: runs the call and hands its result on. When the call throws,
// the result is not handed on and the exception leaves for the worker to route.
template <class R>
class HlpCall
{
public:
    typedef boost::function<R()> Call;
    typedef boost::function<void(const R&)> ResultAction;

    HlpCall(const Call& call, const ResultAction& onResult) : call(call), onResult(onResult) {}

    void operator()() const
    {
        const R result = call();
        onResult(result);
    }

private:
    Call call;
    ResultAction onResult;
};

template <>
class HlpCall<void>
{
public:
    typedef boost::function<void()> Call;
    typedef boost::function<void()> ResultAction;

    HlpCall(const Call& call, const ResultAction& onResult) : call(call), onResult(onResult) {}

    void operator()() const
    {
        call();
        onResult();
    }

private:
    Call call;
    ResultAction onResult;
};

} // namespace detail
} // namespace AOTL
