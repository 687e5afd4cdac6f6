#include "hftp/ServiceFactory.h"

#include "hftp/detail/LonerService.h"
#include "hftp/detail/PooledService.h"
#include "hftp/detail/ServerConnection.h"
#include "tools/StringTools.h"

namespace hftp {

namespace {

// Empty when the text cannot be converted.
std::string Utf8(const std::wstring& text)
{
    std::string converted;
    Tools::StringTools::WideToUtf8(text, converted);
    return converted;
}

// Element by element, empty ones included.
std::vector<std::string> Utf8(const std::vector<std::wstring>& lines)
{
    std::vector<std::string> converted;
    converted.reserve(lines.size());
    for (const std::wstring& line : lines)
        converted.push_back(Utf8(line));
    return converted;
}

// The control block is made for the concrete class, which it deletes as such.
template <class T>
boost::shared_ptr<IService> Share(T* service)
{
    return boost::shared_ptr<IService>(service);
}

} // namespace

ServiceFactory::~ServiceFactory()
{
}

boost::shared_ptr<IService>
ServiceFactory::CreateLonerService(const std::wstring& url, const std::vector<unsigned char>& body,
                                   boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                   const std::wstring& user, const std::wstring& password, int timeout)
{
    ProxyInfo fallback;
    const ProxyInfo& chosen = ChooseProxy(proxy, fallback);
    return Share(
        new detail::LonerService(Utf8(url), body, observer, chosen, Utf8(user), Utf8(password), timeout));
}

boost::shared_ptr<IService>
ServiceFactory::CreateLonerService(const std::wstring& url, const std::string& body,
                                   boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                   const std::wstring& user, const std::wstring& password, int timeout)
{
    ProxyInfo fallback;
    const ProxyInfo& chosen = ChooseProxy(proxy, fallback);
    return Share(
        new detail::LonerService(Utf8(url), body, observer, chosen, Utf8(user), Utf8(password), timeout));
}

boost::shared_ptr<IService>
ServiceFactory::CreateLonerService(const std::wstring& url, std::int64_t first, std::int64_t last,
                                   boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                   const std::wstring& user, const std::wstring& password, int timeout)
{
    ProxyInfo fallback;
    const ProxyInfo& chosen = ChooseProxy(proxy, fallback);
    return Share(new detail::LonerService(Utf8(url), first, last, observer, chosen, Utf8(user),
                                          Utf8(password), timeout));
}

boost::shared_ptr<IService>
ServiceFactory::CreateLonerService(bool noBody, const std::wstring& url,
                                   boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                   const std::wstring& user, const std::wstring& password, int timeout,
                                   const std::string& body, const std::vector<std::wstring>& headers)
{
    ProxyInfo fallback;
    const ProxyInfo& chosen = ChooseProxy(proxy, fallback);
    return Share(new detail::LonerService(noBody, Utf8(url), observer, chosen, Utf8(user), Utf8(password),
                                          timeout, body, Utf8(headers)));
}

boost::shared_ptr<IService>
ServiceFactory::CreateLonerService(const std::wstring& url, boost::shared_ptr<IObserver> observer,
                                   const ProxyInfo* proxy, const std::wstring& user,
                                   const std::wstring& password, int timeout, const HeaderLines& headers)
{
    ProxyInfo fallback;
    const ProxyInfo& chosen = ChooseProxy(proxy, fallback);
    return Share(new detail::LonerService(Utf8(url), observer, chosen, Utf8(user), Utf8(password), timeout,
                                          Utf8(headers.everyHop), Utf8(headers.originOnly)));
}

boost::shared_ptr<IService>
ServiceFactory::CreatePooledService(const std::wstring& url, const std::vector<unsigned char>& body,
                                    boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                    const std::wstring& user, const std::wstring& password, int timeout)
{
    ProxyInfo fallback;
    const ProxyInfo& chosen = ChooseProxy(proxy, fallback);
    return Share(
        new detail::PooledService(Utf8(url), body, observer, chosen, Utf8(user), Utf8(password), timeout));
}

boost::shared_ptr<IService>
ServiceFactory::CreatePooledService(const std::wstring& url, const std::string& body,
                                    boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                    const std::wstring& user, const std::wstring& password, int timeout)
{
    ProxyInfo fallback;
    const ProxyInfo& chosen = ChooseProxy(proxy, fallback);
    return Share(
        new detail::PooledService(Utf8(url), body, observer, chosen, Utf8(user), Utf8(password), timeout));
}

boost::shared_ptr<IService>
ServiceFactory::CreatePooledService(const std::wstring& url, std::int64_t first, std::int64_t last,
                                    boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                    const std::wstring& user, const std::wstring& password, int timeout)
{
    ProxyInfo fallback;
    const ProxyInfo& chosen = ChooseProxy(proxy, fallback);
    return Share(new detail::PooledService(Utf8(url), first, last, observer, chosen, Utf8(user),
                                           Utf8(password), timeout));
}

boost::shared_ptr<IService>
ServiceFactory::CreatePooledService(bool noBody, const std::wstring& url,
                                    boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                    const std::wstring& user, const std::wstring& password, int timeout,
                                    const std::string& body, const std::vector<std::wstring>& headers)
{
    ProxyInfo fallback;
    const ProxyInfo& chosen = ChooseProxy(proxy, fallback);
    return Share(new detail::PooledService(noBody, Utf8(url), observer, chosen, Utf8(user), Utf8(password),
                                           timeout, body, Utf8(headers)));
}

boost::shared_ptr<IService>
ServiceFactory::CreatePooledService(const std::wstring& url, boost::shared_ptr<IObserver> observer,
                                    const ProxyInfo* proxy, const std::wstring& user,
                                    const std::wstring& password, int timeout, const HeaderLines& headers)
{
    ProxyInfo fallback;
    const ProxyInfo& chosen = ChooseProxy(proxy, fallback);
    return Share(new detail::PooledService(Utf8(url), observer, chosen, Utf8(user), Utf8(password), timeout,
                                           Utf8(headers.everyHop), Utf8(headers.originOnly)));
}

boost::shared_ptr<IService> ServiceFactory::CreatePooledPost(const std::wstring& url,
                                                             boost::shared_ptr<IObserver> observer,
                                                             const ProxyInfo* proxy, const std::wstring& user,
                                                             const std::wstring& password, int timeout,
                                                             const HeaderLines& headers,
                                                             const std::string& body)
{
    ProxyInfo fallback;
    const ProxyInfo& chosen = ChooseProxy(proxy, fallback);
    return Share(new detail::PooledService(Utf8(url), observer, chosen, Utf8(user), Utf8(password), timeout,
                                           Utf8(headers.everyHop), Utf8(headers.originOnly), body));
}

boost::shared_ptr<IServerConnection> ServiceFactory::CreateServerConnection()
{
    return boost::shared_ptr<IServerConnection>(new detail::ServerConnection);
}

ProxyInfo ServiceFactory::GetDefaultProxy()
{
    return ProxyInfo();
}

// Settled before anything is converted, so the hook runs first.
const ProxyInfo& ServiceFactory::ChooseProxy(const ProxyInfo* proxy, ProxyInfo& fallback)
{
    if (proxy)
        return *proxy;
    fallback = GetDefaultProxy();
    return fallback;
}

} // namespace hftp
