#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include "hftp/ProxyInfo.h"

namespace corvane {

// The system's proxy choices of one command, by scheme and host: reading the settings may start
// automatic detection and a configuration script in a process of its own, which would otherwise
// cost every download of the command that time again. A script's answer is taken to depend on the
// scheme and host alone. Downloads that start together ask once: the others wait for that answer.
class ProxyMemo
{
public:
    // True with the choice kept for `url`'s scheme and host, once another download has made it;
    // false when the caller is to ask, and then Keep or Drop what it got. A set `cancel` (may be
    // null) ends the wait.
    bool Await(const std::wstring& url, hftp::ProxyInfo& proxy, HANDLE cancel);
    void Keep(const std::wstring& url, const hftp::ProxyInfo& proxy);
    // The caller got no answer (it was cancelled): the next one asks.
    void Drop(const std::wstring& url);

private:
    boost::mutex mutex;
    boost::condition_variable changed;
    std::map<std::wstring, hftp::ProxyInfo> choices;
    // Asked for and not answered yet.
    std::set<std::wstring> asking;
};

} // namespace corvane
