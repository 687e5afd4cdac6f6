#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/thread_time.hpp>

namespace aotltest {

// A worker that waits for jobs with no deadline to look again by itself: a Post that does not
// wake it leaves it asleep, and the test that waits for the job hangs, to be named by the
// watchdog, instead of passing a second later.
struct NoDeadlinePolicy
{
    static boost::system_time WaitDeadline()
    {
        return boost::get_system_time() + boost::posix_time::hours(24);
    }
};

} // namespace aotltest
