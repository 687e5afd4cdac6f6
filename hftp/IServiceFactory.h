#pragma once

#include "hftp/HeaderLines.h"
#include "hftp/IObserver.h"
#include "hftp/IServerConnection.h"
#include "hftp/IService.h"
#include "hftp/ProxyInfo.h"

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace hftp {

// Creates transfer services. Every creation call returns with the transfer already
// scheduled on its worker thread. A null `proxy` means the factory's default settings;
// `timeout` (seconds, 0 or less for none) abandons a transfer that stalls that long.
class IServiceFactory
{
public:
    virtual ~IServiceFactory() {}

    // A POST of `body` (a GET when it is empty), on a worker thread of its own.
    virtual boost::shared_ptr<IService> CreateLonerService(const std::wstring& url,
                                                           const std::vector<unsigned char>& body,
                                                           boost::shared_ptr<IObserver> observer,
                                                           const ProxyInfo* proxy, const std::wstring& user,
                                                           const std::wstring& password, int timeout) = 0;
    virtual boost::shared_ptr<IService> CreateLonerService(const std::wstring& url, const std::string& body,
                                                           boost::shared_ptr<IObserver> observer,
                                                           const ProxyInfo* proxy, const std::wstring& user,
                                                           const std::wstring& password, int timeout) = 0;
    // The bytes `first` to `last` inclusive; -1 leaves a bound out; 0 and 0 ask for the size.
    virtual boost::shared_ptr<IService> CreateLonerService(const std::wstring& url, std::int64_t first,
                                                           std::int64_t last,
                                                           boost::shared_ptr<IObserver> observer,
                                                           const ProxyInfo* proxy, const std::wstring& user,
                                                           const std::wstring& password, int timeout) = 0;
    // A raw request: HTTP errors are facts, not failures; no redirects; `timeout` also
    // bounds the whole transfer and the connection. `noBody` asks for the headers only.
    virtual boost::shared_ptr<IService>
    CreateLonerService(bool noBody, const std::wstring& url, boost::shared_ptr<IObserver> observer,
                       const ProxyInfo* proxy, const std::wstring& user, const std::wstring& password,
                       int timeout, const std::string& body, const std::vector<std::wstring>& headers) = 0;
    // A GET with extra request header lines.
    virtual boost::shared_ptr<IService> CreateLonerService(const std::wstring& url,
                                                           boost::shared_ptr<IObserver> observer,
                                                           const ProxyInfo* proxy, const std::wstring& user,
                                                           const std::wstring& password, int timeout,
                                                           const HeaderLines& headers) = 0;

    // The same five forms, multiplexed with all other pooled transfers on one shared thread.
    virtual boost::shared_ptr<IService> CreatePooledService(const std::wstring& url,
                                                            const std::vector<unsigned char>& body,
                                                            boost::shared_ptr<IObserver> observer,
                                                            const ProxyInfo* proxy, const std::wstring& user,
                                                            const std::wstring& password, int timeout) = 0;
    virtual boost::shared_ptr<IService> CreatePooledService(const std::wstring& url, const std::string& body,
                                                            boost::shared_ptr<IObserver> observer,
                                                            const ProxyInfo* proxy, const std::wstring& user,
                                                            const std::wstring& password, int timeout) = 0;
    virtual boost::shared_ptr<IService> CreatePooledService(const std::wstring& url, std::int64_t first,
                                                            std::int64_t last,
                                                            boost::shared_ptr<IObserver> observer,
                                                            const ProxyInfo* proxy, const std::wstring& user,
                                                            const std::wstring& password, int timeout) = 0;
    virtual boost::shared_ptr<IService>
    CreatePooledService(bool noBody, const std::wstring& url, boost::shared_ptr<IObserver> observer,
                        const ProxyInfo* proxy, const std::wstring& user, const std::wstring& password,
                        int timeout, const std::string& body, const std::vector<std::wstring>& headers) = 0;
    virtual boost::shared_ptr<IService> CreatePooledService(const std::wstring& url,
                                                            boost::shared_ptr<IObserver> observer,
                                                            const ProxyInfo* proxy, const std::wstring& user,
                                                            const std::wstring& password, int timeout,
                                                            const HeaderLines& headers) = 0;

    // A pooled POST of `body` (sent also when empty) with extra request header lines, on a
    // connection of its own; redirects as browsers take them: 301, 302 and 303 go on with a
    // GET, 307 and 308 repeat the post.
    virtual boost::shared_ptr<IService>
    CreatePooledPost(const std::wstring& url, boost::shared_ptr<IObserver> observer, const ProxyInfo* proxy,
                     const std::wstring& user, const std::wstring& password, int timeout,
                     const HeaderLines& headers, const std::string& body) = 0;

    virtual boost::shared_ptr<IServerConnection> CreateServerConnection() = 0;
};

} // namespace hftp
