#include "hftp/detail/PoolWakeup.h"

#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

namespace hftp {
namespace detail {

namespace {

std::atomic<unsigned long> posted(0);
std::atomic<bool> polling(false);
// The multi handle being waited on; the lock keeps it from ending its wait (and its pool
// from going) while it is woken.
boost::mutex waitingMutex;
CURLM* waiting = nullptr;

} // namespace

// Paired with BeginWait: either the count is seen there, or the wait is seen here.
void PoolWakeup::Posted()
{
    posted.fetch_add(1);
    if (!polling.load())
        return;
    boost::lock_guard<boost::mutex> lock(waitingMutex);
    if (waiting)
        curl_multi_wakeup(waiting);
}

unsigned long PoolWakeup::Ticket()
{
    return posted.load() + 1;
}

bool PoolWakeup::BeginWait(CURLM* multi, unsigned long ticket)
{
    {
        boost::lock_guard<boost::mutex> lock(waitingMutex);
        waiting = multi;
    }
    polling.store(true);
    if (posted.load() == ticket)
        return true;
    EndWait();
    return false;
}

void PoolWakeup::EndWait()
{
    polling.store(false);
    boost::lock_guard<boost::mutex> lock(waitingMutex);
    waiting = nullptr;
}

} // namespace detail
} // namespace hftp
