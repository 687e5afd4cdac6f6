#pragma once

#include "aotl/disposed_exception.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

namespace AOTL {
namespace detail {

// A call bound to an object through a weak reference, so a queued job never keeps the object
// alive. Throws boost::disposed_exception when the object is gone by the time it runs.
template <class T, class R>
class WeakCall
{
public:
    typedef boost::function<R(T&)> Function;

    WeakCall(const boost::weak_ptr<T>& target, const Function& function) : target(target), function(function)
    {
    }

    R operator()() const
    {
        // Held until the call returns: the call may release the object's last owner.
        const boost::shared_ptr<T> strong = target.lock();
        if (!strong)
            throw boost::disposed_exception();
        return function(*strong);
    }

private:
    boost::weak_ptr<T> target;
    Function function;
};

} // namespace detail
} // namespace AOTL
