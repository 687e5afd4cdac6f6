#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/thread_time.hpp>

namespace AOTL {

// How a worker waits: never longer than a second, so it re-examines its state even when a
// notification found nobody waiting.
struct DefaultWorkerThreadPolicy
{
    static boost::system_time WaitDeadline()
    {
        return boost::get_system_time() + boost::posix_time::seconds(1);
    }
};

} // namespace AOTL
