/*
 * Shares proxy choices among the downloads of one command, keyed by scheme plus host. Await either
 * returns a kept choice, or marks the origin as being asked and returns false. That caller must
 * then Keep its answer or Drop, and each of those clears the mark and wakes all waiters. One mutex
 * guards both the map and the set.
 */
#include "plugin/proxy/ProxyMemo.h"

#include <boost/thread/locks.hpp>

#include "plugin/proxy/ProxyList.h"

namespace corvane {

namespace {

// How often a wait for another's answer looks at the cancel event.
const unsigned CancelLookMilliseconds = 50;

std::wstring Origin(const std::wstring& url)
{
    return AddressScheme(url) + L"://" + AddressHost(url);
}

bool IsSet(HANDLE event)
{
    return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

} // namespace

bool ProxyMemo::Await(const std::wstring& url, hftp::ProxyInfo& proxy, HANDLE cancel)
{
    const std::wstring origin = Origin(url);
    boost::unique_lock<boost::mutex> lock(mutex);
    // The wait is timed rather than plain, so a set cancel is seen within 50 ms even when no Keep
    // or Drop comes.
    while (asking.count(origin) && !IsSet(cancel))
        changed.timed_wait(lock, boost::posix_time::milliseconds(CancelLookMilliseconds));
    const auto found = choices.find(origin);
    if (found != choices.end()) {
        proxy = found->second;
        return true;
    }
    asking.insert(origin);
    return false;
}

void ProxyMemo::Keep(const std::wstring& url, const hftp::ProxyInfo& proxy)
{
    const std::wstring origin = Origin(url);
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        choices[origin] = proxy;
        asking.erase(origin);
    }
    changed.notify_all();
}

void ProxyMemo::Drop(const std::wstring& url)
{
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        asking.erase(Origin(url));
    }
    changed.notify_all();
}

} // namespace corvane
