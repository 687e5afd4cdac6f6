#include "hftp/detail/PooledService.h"

#include <boost/bind/bind.hpp>
#include <boost/mem_fn.hpp>
#include <exception>
#include <utility>

namespace hftp {
namespace detail {

PooledService::PooledService(const std::string& url, const std::vector<unsigned char>& body,
                             boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                             const std::string& user, const std::string& password, int timeout)
    : manager(ServicesManager::Instance())
    , service(url, body, observer, proxy, user, password, timeout)
{
    Register();
}

PooledService::PooledService(const std::string& url, const std::string& body,
                             boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                             const std::string& user, const std::string& password, int timeout)
    : manager(ServicesManager::Instance())
    , service(url, body, observer, proxy, user, password, timeout)
{
    Register();
}

PooledService::PooledService(const std::string& url, std::int64_t first, std::int64_t last,
                             boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                             const std::string& user, const std::string& password, int timeout)
    : manager(ServicesManager::Instance())
    , service(url, first, last, observer, proxy, user, password, timeout)
{
    Register();
}

PooledService::PooledService(bool noBody, const std::string& url, boost::shared_ptr<IObserver> observer,
                             const ProxyInfo& proxy, const std::string& user, const std::string& password,
                             int timeout, const std::string& body, const std::vector<std::string>& headers)
    : manager(ServicesManager::Instance())
    , service(noBody, url, observer, proxy, user, password, timeout, body, headers)
{
    Register();
}

PooledService::PooledService(const std::string& url, boost::shared_ptr<IObserver> observer,
                             const ProxyInfo& proxy, const std::string& user, const std::string& password,
                             int timeout, const std::vector<std::string>& headers)
    : manager(ServicesManager::Instance())
    , service(url, observer, proxy, user, password, timeout, headers)
{
    Register();
}

// Taking the handle out of the pool aborts a running transfer; the service then tells its
// observer Cancelled when it is destroyed on the worker, before this returns.
PooledService::~PooledService()
{
    try
    {
        manager.RemovePooled(this, Handle());
    }
    catch (const std::exception&)
    {
        // Only an allocation can fail here; libcurl then drops the handle from the pool's
        // multi handle itself when the service is destroyed.
    }
}

void PooledService::OnCompleted(CURLcode result)
{
    service.Post(boost::bind(&Service::OnCompleted, boost::placeholders::_1, result));
}

// Moved all the way into the queue, so that the job holds the only copy of what it binds.
void PooledService::PostToSharedWorker(boost::function<void()> work)
{
    typedef ServicesManager::SharedThreadPolicy::Job Job;
    ServicesManager::SharedThreadPolicy::Worker()->Post(Job(nullptr, std::move(work), Job::ErrorAction(), Job::Action()));
}

void PooledService::Register()
{
    manager.AddPooled(this, Handle());
}

void* PooledService::Handle()
{
    return service.Call(boost::mem_fn(&Service::GetHandle));
}

} // namespace detail
} // namespace hftp
