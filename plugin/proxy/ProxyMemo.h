#pragma once

#include <map>
#include <string>

#include <boost/thread/mutex.hpp>

#include "hftp/ProxyInfo.h"

namespace corvane {

// The system's proxy choices of one command, by scheme and host: reading the settings may start
// automatic detection and a configuration script in a process of its own, which would otherwise
// cost every download of the command that time again. A script's answer is taken to depend on the
// scheme and host alone. Used from several threads.
class ProxyMemo
{
public:
    // False when nothing is kept for `url`'s scheme and host.
    bool Recall(const std::wstring& url, hftp::ProxyInfo& proxy) const;
    void Keep(const std::wstring& url, const hftp::ProxyInfo& proxy);

private:
    mutable boost::mutex mutex;
    std::map<std::wstring, hftp::ProxyInfo> choices;
};

} // namespace corvane
