#pragma once

#include <atomic>
#include <boost/noncopyable.hpp>
#include <curl/curl.h>

namespace hftp {
namespace detail {

// Lets the curl pool wait on its sockets on the shared worker without holding up the jobs
// posted there: every posted job is counted, and one posted while the pool waits, or just
// before, wakes it. The pool waits only when nothing was posted since its step was queued.
class PoolWakeup : private boost::noncopyable
{
public:
    // After every job queued on the shared worker, from any thread.
    static void Posted();
    // Taken just before the pool queues its step, whose own posting it counts in.
    static unsigned long Ticket();
    // True when the pool may wait now in multi: no job came after the ticket's step. Every
    // true answer is followed by EndWait once the wait is over.
    static bool BeginWait(CURLM* multi, unsigned long ticket);
    static void EndWait();
};

} // namespace detail
} // namespace hftp
