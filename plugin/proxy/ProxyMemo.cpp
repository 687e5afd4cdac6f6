#include "plugin/proxy/ProxyMemo.h"

#include <boost/thread/locks.hpp>

#include "plugin/proxy/ProxyList.h"

namespace corvane {

namespace {

std::wstring Origin(const std::wstring& url)
{
    return AddressScheme(url) + L"://" + AddressHost(url);
}

} // namespace

bool ProxyMemo::Recall(const std::wstring& url, hftp::ProxyInfo& proxy) const
{
    boost::lock_guard<boost::mutex> lock(mutex);
    const auto found = choices.find(Origin(url));
    if (found == choices.end())
        return false;
    proxy = found->second;
    return true;
}

void ProxyMemo::Keep(const std::wstring& url, const hftp::ProxyInfo& proxy)
{
    boost::lock_guard<boost::mutex> lock(mutex);
    choices[Origin(url)] = proxy;
}

} // namespace corvane
