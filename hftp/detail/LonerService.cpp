#include "hftp/detail/LonerService.h"

#include <boost/mem_fn.hpp>

namespace hftp {
namespace detail {

LonerService::LonerService(const std::string& url, const std::vector<unsigned char>& body,
                           boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                           const std::string& user, const std::string& password, int timeout)
    : service(url, body, observer, proxy, user, password, timeout)
{
    Start();
}

LonerService::LonerService(const std::string& url, const std::string& body,
                           boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                           const std::string& user, const std::string& password, int timeout)
    : service(url, body, observer, proxy, user, password, timeout)
{
    Start();
}

LonerService::LonerService(const std::string& url, std::int64_t first, std::int64_t last,
                           boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                           const std::string& user, const std::string& password, int timeout)
    : service(url, first, last, observer, proxy, user, password, timeout)
{
    Start();
}

LonerService::LonerService(bool noBody, const std::string& url, boost::shared_ptr<IObserver> observer,
                           const ProxyInfo& proxy, const std::string& user, const std::string& password,
                           int timeout, const std::string& body, const std::vector<std::string>& headers)
    : service(noBody, url, observer, proxy, user, password, timeout, body, headers)
{
    Start();
}

LonerService::LonerService(const std::string& url, boost::shared_ptr<IObserver> observer,
                           const ProxyInfo& proxy, const std::string& user, const std::string& password,
                           int timeout, const std::vector<std::string>& headers)
    : service(url, observer, proxy, user, password, timeout, headers)
{
    Start();
}

LonerService::~LonerService()
{
    if (service.IsWorkerThread())
        service.Call(boost::mem_fn(&Service::Release));
}

// Jobs run in the order they were queued, so a Wait or the destructor's disposal queued
// later comes after the whole transfer.
void LonerService::Wait()
{
    service.Call(boost::mem_fn(&Service::Wait));
}

void LonerService::Start()
{
    service.Post(boost::mem_fn(&Service::Perform));
}

} // namespace detail
} // namespace hftp
