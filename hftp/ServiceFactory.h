/*
 * Declares the concrete factory behind IServiceFactory: five loner and five pooled creation
 * overloads, CreatePooledPost and CreateServerConnection, all overrides. GetDefaultProxy is the
 * virtual hook that a subclass may override to supply settings for calls that pass a null proxy.
 * The private ChooseProxy decides between the caller's pointer and that hook.
 */
#pragma once

#include "hftp/IObserver.h"
#include "hftp/IServerConnection.h"
#include "hftp/IService.h"
#include "hftp/IServiceFactory.h"
#include "hftp/ProxyInfo.h"

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace hftp {

// Builds loner and pooled services from wide arguments, converted to UTF-8 (a text that
// cannot be converted is passed on empty). Holds no state: it may go as soon as a creation
// call returns, and serves any thread.
class ServiceFactory : public IServiceFactory
{
public:
    // The override shows that IServiceFactory's destructor is virtual, so deleting a factory
    // through the interface reaches this class and any subclass.
    ~ServiceFactory() override;

    // The byte-body form. proxy may be null, and then GetDefaultProxy decides; timeout is passed
    // to the service unchanged.
    boost::shared_ptr<IService> CreateLonerService(const std::wstring& url,
                                                   const std::vector<unsigned char>& body,
                                                   boost::shared_ptr<IObserver> observer,
                                                   const ProxyInfo* proxy, const std::wstring& user,
                                                   const std::wstring& password, int timeout) override;
    // The text-body form. The body is not converted, only url, user and password.
    boost::shared_ptr<IService> CreateLonerService(const std::wstring& url, const std::string& body,
                                                   boost::shared_ptr<IObserver> observer,
                                                   const ProxyInfo* proxy, const std::wstring& user,
                                                   const std::wstring& password, int timeout) override;
    // The ranged form. first and last go through to the service unchecked.
    boost::shared_ptr<IService> CreateLonerService(const std::wstring& url, std::int64_t first,
                                                   std::int64_t last, boost::shared_ptr<IObserver> observer,
                                                   const ProxyInfo* proxy, const std::wstring& user,
                                                   const std::wstring& password, int timeout) override;
    // The raw form. Each wide header line becomes one UTF-8 line, and a line that fails conversion
    // stays as an empty entry.
    boost::shared_ptr<IService> CreateLonerService(bool noBody, const std::wstring& url,
                                                   boost::shared_ptr<IObserver> observer,
                                                   const ProxyInfo* proxy, const std::wstring& user,
                                                   const std::wstring& password, int timeout,
                                                   const std::string& body,
                                                   const std::vector<std::wstring>& headers) override;
    // The header-split form, with no body.
    boost::shared_ptr<IService> CreateLonerService(const std::wstring& url,
                                                   boost::shared_ptr<IObserver> observer,
                                                   const ProxyInfo* proxy, const std::wstring& user,
                                                   const std::wstring& password, int timeout,
                                                   const HeaderLines& headers) override;

    // The pooled overloads take exactly the loner arguments, so switching a caller between kinds
    // changes only the method name.
    boost::shared_ptr<IService> CreatePooledService(const std::wstring& url,
                                                    const std::vector<unsigned char>& body,
                                                    boost::shared_ptr<IObserver> observer,
                                                    const ProxyInfo* proxy, const std::wstring& user,
                                                    const std::wstring& password, int timeout) override;
    boost::shared_ptr<IService> CreatePooledService(const std::wstring& url, const std::string& body,
                                                    boost::shared_ptr<IObserver> observer,
                                                    const ProxyInfo* proxy, const std::wstring& user,
                                                    const std::wstring& password, int timeout) override;
    boost::shared_ptr<IService> CreatePooledService(const std::wstring& url, std::int64_t first,
                                                    std::int64_t last, boost::shared_ptr<IObserver> observer,
                                                    const ProxyInfo* proxy, const std::wstring& user,
                                                    const std::wstring& password, int timeout) override;
    boost::shared_ptr<IService> CreatePooledService(bool noBody, const std::wstring& url,
                                                    boost::shared_ptr<IObserver> observer,
                                                    const ProxyInfo* proxy, const std::wstring& user,
                                                    const std::wstring& password, int timeout,
                                                    const std::string& body,
                                                    const std::vector<std::wstring>& headers) override;
    boost::shared_ptr<IService> CreatePooledService(const std::wstring& url,
                                                    boost::shared_ptr<IObserver> observer,
                                                    const ProxyInfo* proxy, const std::wstring& user,
                                                    const std::wstring& password, int timeout,
                                                    const HeaderLines& headers) override;

    // Like the pooled header-split form, but with a body after the headers.
    boost::shared_ptr<IService>
    CreatePooledPost(const std::wstring& url, boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                     const std::wstring& user, const std::wstring& password, int timeout,
                     const HeaderLines& headers, const std::string& body) override;

    // Takes no arguments; the connection is built with its own defaults.
    boost::shared_ptr<IServerConnection> CreateServerConnection() override;

    // The proxy settings of a creation call that passes none; asked only then. This one
    // means no proxy.
    virtual ProxyInfo GetDefaultProxy();

private:
    // Returns either *proxy or fallback after filling it from GetDefaultProxy. The caller must
    // keep fallback alive for as long as it uses the reference.
    const ProxyInfo& ChooseProxy(const ProxyInfo* proxy, ProxyInfo& fallback);
};

} // namespace hftp
