/*
 * Builds transfer services. Each public creation call first settles the proxy settings: the
 * caller's, or GetDefaultProxy's when the caller passes a null pointer. It then converts the wide
 * url, user, password and header lines to UTF-8 and hands them, with the other arguments
 * unchanged, to a new LonerService or PooledService, returned as a shared IService. The templates
 * in the anonymous namespace each match one constructor shape that both service kinds share, so a
 * Loner overload and its Pooled twin differ only in the template argument.
 */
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
    // Reserving one slot per input keeps the output aligned with it. For example, {L"A: b", L""}
    // gives two strings, and the second is empty; a line that fails conversion stays as an empty
    // entry rather than being dropped.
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
    // T is deduced as the concrete class, so the shared_ptr records T's deleter. If allocating the
    // control block throws, boost's constructor deletes the service, so a pointer fresh from new
    // is not leaked.
    return boost::shared_ptr<IService>(service);
}

// The forms of request, each for either kind of service S; the proxy is settled by the caller
// before anything is converted, so the factory's hook runs first.
template <class S, class Body>
boost::shared_ptr<IService> WithBody(const std::wstring& url, const Body& body,
                                     boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                                     const std::wstring& user, const std::wstring& password, int timeout)
{
    // The body, either a byte vector or a std::string, is not converted and reaches the service
    // byte for byte. Only url, user and password go through Utf8.
    return Share(new S(Utf8(url), body, observer, proxy, Utf8(user), Utf8(password), timeout));
}

template <class S>
boost::shared_ptr<IService> Ranged(const std::wstring& url, std::int64_t first, std::int64_t last,
                                   boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                                   const std::wstring& user, const std::wstring& password, int timeout)
{
    // first and last are passed on untouched; nothing here checks their order or sign.
    return Share(new S(Utf8(url), first, last, observer, proxy, Utf8(user), Utf8(password), timeout));
}

template <class S>
boost::shared_ptr<IService> Raw(bool noBody, const std::wstring& url, boost::shared_ptr<IObserver> observer,
                                const ProxyInfo& proxy, const std::wstring& user,
                                const std::wstring& password, int timeout, const std::string& body,
                                const std::vector<std::wstring>& headers)
{
    // The raw body stays as given. The headers are converted line by line into a list of the same
    // length, in the same order.
    return Share(
        new S(noBody, Utf8(url), observer, proxy, Utf8(user), Utf8(password), timeout, body, Utf8(headers)));
}

template <class S>
boost::shared_ptr<IService> WithHeaders(const std::wstring& url, boost::shared_ptr<IObserver> observer,
                                        const ProxyInfo& proxy, const std::wstring& user,
                                        const std::wstring& password, int timeout, const HeaderLines& headers)
{
    // The two header lists are converted separately and stay apart, everyHop first and then
    // originOnly, as the constructor takes them.
    return Share(new S(Utf8(url), observer, proxy, Utf8(user), Utf8(password), timeout,
                       Utf8(headers.everyHop), Utf8(headers.originOnly)));
}

} // namespace

// Defined out of line with an empty body; the factory owns nothing to release.
ServiceFactory::~ServiceFactory()
{
}

boost::shared_ptr<IService>
ServiceFactory::CreateLonerService(const std::wstring& url, const std::vector<unsigned char>& body,
                                   boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                   const std::wstring& user, const std::wstring& password, int timeout)
{
    // fallback lives in this call's frame. The reference that ChooseProxy may return to it stays
    // valid through the whole return expression, so it lasts until the service constructor has
    // run.
    ProxyInfo fallback;
    return WithBody<detail::LonerService>(url, body, observer, ChooseProxy(proxy, fallback), user, password,
                                          timeout);
}

// The same as the byte-vector form, except that the body is text held in a std::string.
boost::shared_ptr<IService>
ServiceFactory::CreateLonerService(const std::wstring& url, const std::string& body,
                                   boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                   const std::wstring& user, const std::wstring& password, int timeout)
{
    ProxyInfo fallback;
    return WithBody<detail::LonerService>(url, body, observer, ChooseProxy(proxy, fallback), user, password,
                                          timeout);
}

// The ranged form carries no body, only the two bounds.
boost::shared_ptr<IService>
ServiceFactory::CreateLonerService(const std::wstring& url, std::int64_t first, std::int64_t last,
                                   boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                   const std::wstring& user, const std::wstring& password, int timeout)
{
    ProxyInfo fallback;
    return Ranged<detail::LonerService>(url, first, last, observer, ChooseProxy(proxy, fallback), user,
                                        password, timeout);
}

// The raw form: noBody leads, and the body and header list come last.
boost::shared_ptr<IService>
ServiceFactory::CreateLonerService(bool noBody, const std::wstring& url,
                                   boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                   const std::wstring& user, const std::wstring& password, int timeout,
                                   const std::string& body, const std::vector<std::wstring>& headers)
{
    ProxyInfo fallback;
    return Raw<detail::LonerService>(noBody, url, observer, ChooseProxy(proxy, fallback), user, password,
                                     timeout, body, headers);
}

// Header lines come split into those for every hop and those for the origin only.
boost::shared_ptr<IService>
ServiceFactory::CreateLonerService(const std::wstring& url, boost::shared_ptr<IObserver> observer,
                                   const ProxyInfo* proxy, const std::wstring& user,
                                   const std::wstring& password, int timeout, const HeaderLines& headers)
{
    ProxyInfo fallback;
    return WithHeaders<detail::LonerService>(url, observer, ChooseProxy(proxy, fallback), user, password,
                                             timeout, headers);
}

// The pooled forms mirror the loner ones argument for argument; only the service class differs.
boost::shared_ptr<IService>
ServiceFactory::CreatePooledService(const std::wstring& url, const std::vector<unsigned char>& body,
                                    boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                    const std::wstring& user, const std::wstring& password, int timeout)
{
    ProxyInfo fallback;
    return WithBody<detail::PooledService>(url, body, observer, ChooseProxy(proxy, fallback), user, password,
                                           timeout);
}

boost::shared_ptr<IService>
ServiceFactory::CreatePooledService(const std::wstring& url, const std::string& body,
                                    boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                    const std::wstring& user, const std::wstring& password, int timeout)
{
    ProxyInfo fallback;
    return WithBody<detail::PooledService>(url, body, observer, ChooseProxy(proxy, fallback), user, password,
                                           timeout);
}

boost::shared_ptr<IService>
ServiceFactory::CreatePooledService(const std::wstring& url, std::int64_t first, std::int64_t last,
                                    boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                    const std::wstring& user, const std::wstring& password, int timeout)
{
    ProxyInfo fallback;
    return Ranged<detail::PooledService>(url, first, last, observer, ChooseProxy(proxy, fallback), user,
                                         password, timeout);
}

boost::shared_ptr<IService>
ServiceFactory::CreatePooledService(bool noBody, const std::wstring& url,
                                    boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                                    const std::wstring& user, const std::wstring& password, int timeout,
                                    const std::string& body, const std::vector<std::wstring>& headers)
{
    ProxyInfo fallback;
    return Raw<detail::PooledService>(noBody, url, observer, ChooseProxy(proxy, fallback), user, password,
                                      timeout, body, headers);
}

boost::shared_ptr<IService>
ServiceFactory::CreatePooledService(const std::wstring& url, boost::shared_ptr<IObserver> observer,
                                    const ProxyInfo* proxy, const std::wstring& user,
                                    const std::wstring& password, int timeout, const HeaderLines& headers)
{
    ProxyInfo fallback;
    return WithHeaders<detail::PooledService>(url, observer, ChooseProxy(proxy, fallback), user, password,
                                              timeout, headers);
}

// No template fits this shape, because the body follows the two header lists. The body is passed
// unconverted.
boost::shared_ptr<IService> ServiceFactory::CreatePooledPost(const std::wstring& url,
                                                             boost::shared_ptr<IObserver> observer,
                                                             const ProxyInfo* proxy, const std::wstring& user,
                                                             const std::wstring& password, int timeout,
                                                             const HeaderLines& headers,
                                                             const std::string& body)
{
    ProxyInfo fallback;
    // Binding chosen in its own statement guarantees that GetDefaultProxy runs before any
    // conversion. Inside one new-expression, the order in which the constructor arguments are
    // evaluated is unspecified.
    const ProxyInfo& chosen = ChooseProxy(proxy, fallback);
    return Share(new detail::PooledService(Utf8(url), observer, chosen, Utf8(user), Utf8(password), timeout,
                                           Utf8(headers.everyHop), Utf8(headers.originOnly), body));
}

boost::shared_ptr<IServerConnection> ServiceFactory::CreateServerConnection()
{
    // A server connection takes no proxy, credentials or conversion.
    return boost::shared_ptr<IServerConnection>(new detail::ServerConnection);
}

ProxyInfo ServiceFactory::GetDefaultProxy()
{
    // A default ProxyInfo has an empty host, which ProxyInfo's rules read as no proxy; type and
    // authMethods are 0.
    return ProxyInfo();
}

// Settled before anything is converted, so the hook runs first.
const ProxyInfo& ServiceFactory::ChooseProxy(const ProxyInfo* proxy, ProxyInfo& fallback)
{
    // A non-null pointer is used as it is, even with an empty host. So passing an empty record
    // explicitly means no proxy and skips GetDefaultProxy.
    if (proxy)
        return *proxy;
    // The copy goes into the caller's local, so the returned reference outlives this call;
    // returning a reference to a local of ChooseProxy would dangle.
    fallback = GetDefaultProxy();
    return fallback;
}

} // namespace hftp
