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
    , service(new ServiceObject(url, body, observer, proxy, user, password, timeout))
{
    Register();
}

PooledService::PooledService(const std::string& url, const std::string& body,
                             boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                             const std::string& user, const std::string& password, int timeout)
    : manager(ServicesManager::Instance())
    , service(new ServiceObject(url, body, observer, proxy, user, password, timeout))
{
    Register();
}

PooledService::PooledService(const std::string& url, std::int64_t first, std::int64_t last,
                             boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                             const std::string& user, const std::string& password, int timeout)
    : manager(ServicesManager::Instance())
    , service(new ServiceObject(url, first, last, observer, proxy, user, password, timeout))
{
    Register();
}

PooledService::PooledService(bool noBody, const std::string& url, boost::shared_ptr<IObserver> observer,
                             const ProxyInfo& proxy, const std::string& user, const std::string& password,
                             int timeout, const std::string& body, const std::vector<std::string>& headers)
    : manager(ServicesManager::Instance())
    , service(new ServiceObject(noBody, url, observer, proxy, user, password, timeout, body, headers))
{
    Register();
}

PooledService::PooledService(const std::string& url, boost::shared_ptr<IObserver> observer,
                             const ProxyInfo& proxy, const std::string& user, const std::string& password,
                             int timeout, const std::vector<std::string>& headers)
    : manager(ServicesManager::Instance())
    , service(new ServiceObject(url, observer, proxy, user, password, timeout, headers))
{
    Register();
}

// Taking the handle out of the pool aborts a running transfer; the service then tells its
// observer Cancelled when it is destroyed on the worker, before this returns.
PooledService::~PooledService()
{
    try
    {
        if (service->IsWorkerThread())
            ReleaseOnWorker();
        else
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
    service->Post(boost::bind(&Service::OnCompleted, boost::placeholders::_1, result));
}

// Moved all the way into the queue, so that the job holds the only copy of what it binds.
void PooledService::PostToSharedWorker(boost::function<void()> work)
{
    ServicesManager::SharedThreadPolicy::PostWork(std::move(work));
}

void PooledService::Register()
{
    manager.AddPooled(this, Handle());
}

void* PooledService::Handle()
{
    return service->Call(boost::mem_fn(&Service::GetHandle));
}

// Possibly inside one of the transfer's own libcurl callbacks: the observer hears Cancelled
// now and nothing after, while the handle and the Service leave after the pool's step.
void PooledService::ReleaseOnWorker()
{
    void* const handle = Handle();
    service->Call(boost::mem_fn(&Service::Release));
    manager.RemovePooled(this, handle);
    manager.Retire(std::shared_ptr<void>(std::move(service)));
}

} // namespace detail
} // namespace hftp
