#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/thread_time.hpp>

namespace hftp {
namespace detail {

// How the shared worker waits for jobs: until one comes. Every change it waits for is
// signalled under its lock, so an idle library wakes no thread.
struct IdleWorkerPolicy
{
    static boost::system_time WaitDeadline()
    {
        return boost::get_system_time() + boost::posix_time::hours(24);
    }
};

} // namespace detail
} // namespace hftp
