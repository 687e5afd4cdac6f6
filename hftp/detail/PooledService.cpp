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
{
    Create(url, body, observer, proxy, user, password, timeout);
}

PooledService::PooledService(const std::string& url, const std::string& body,
                             boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                             const std::string& user, const std::string& password, int timeout)
    : manager(ServicesManager::Instance())
{
    Create(url, body, observer, proxy, user, password, timeout);
}

PooledService::PooledService(const std::string& url, std::int64_t first, std::int64_t last,
                             boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                             const std::string& user, const std::string& password, int timeout)
    : manager(ServicesManager::Instance())
{
    Create(url, first, last, observer, proxy, user, password, timeout);
}

PooledService::PooledService(bool noBody, const std::string& url, boost::shared_ptr<IObserver> observer,
                             const ProxyInfo& proxy, const std::string& user, const std::string& password,
                             int timeout, const std::string& body, const std::vector<std::string>& headers)
    : manager(ServicesManager::Instance())
{
    Create(noBody, url, observer, proxy, user, password, timeout, body, headers);
}

PooledService::PooledService(const std::string& url, boost::shared_ptr<IObserver> observer,
                             const ProxyInfo& proxy, const std::string& user, const std::string& password,
                             int timeout, const std::vector<std::string>& headers,
                             const std::vector<std::string>& originHeaders)
    : manager(ServicesManager::Instance())
{
    Create(url, observer, proxy, user, password, timeout, headers, originHeaders);
}

PooledService::PooledService(const std::string& url, boost::shared_ptr<IObserver> observer,
                             const ProxyInfo& proxy, const std::string& user, const std::string& password,
                             int timeout, const std::vector<std::string>& headers,
                             const std::vector<std::string>& originHeaders, const std::string& body)
    : manager(ServicesManager::Instance())
{
    Create(url, observer, proxy, user, password, timeout, headers, originHeaders, body);
}

// Taking the handle out of the pool aborts a running transfer; the service then tells its
// observer Cancelled when it is destroyed on the worker, before this returns. Off the worker
// both happen in one job there. Without a pool the service goes on its own. Once the Service
// has been disposed of after its end, with its reference to the observer, nothing is left to
// wait for: the empty active object leaves the worker without holding up the caller.
PooledService::~PooledService()
{
    try {
        if (service->IsWorkerThread()) {
            ReleaseOnWorker();
            return;
        }
        if (ended->load()) {
            PostToSharedWorker([shell = std::move(service)] {});
            return;
        }
        manager.CallPool([this](CurlPool& pool) {
            pool.RemoveHandle(this, handle);
            service.reset();
        });
    } catch (const std::exception&) {
        // Only an allocation can fail here; libcurl then drops the handle from the pool's
        // multi handle itself when the service is destroyed.
    }
}

// The Service is disposed of right after its terminal event, in a job of its own so that no
// job holds it any more; only then does a release stop waiting for the worker.
void PooledService::OnCompleted(CURLcode result)
{
    service->Post(boost::bind(&Service::OnCompleted, boost::placeholders::_1, result));
    const std::weak_ptr<ServiceObject> completed = service;
    const std::shared_ptr<std::atomic<bool>> done = ended;
    PostToSharedWorker([completed, done] {
        if (const std::shared_ptr<ServiceObject> object = completed.lock())
            object->ResetObject();
        done->store(true);
    });
}

// Moved all the way into the queue, so that the job holds the only copy of what it binds.
void PooledService::PostToSharedWorker(boost::function<void()> work)
{
    ServicesManager::SharedThreadPolicy::PostWork(std::move(work));
}

void PooledService::Register(const Maker& make)
{
    manager.CallPool([&](CurlPool& pool) {
        Build(make());
        pool.AddHandle(this, handle);
    });
    // No pool any more: the service exists, but nothing drives it.
    if (!service)
        Build(make());
}

void PooledService::Build(std::unique_ptr<ServiceObject> built)
{
    service = std::move(built);
    handle = service->Call(boost::mem_fn(&Service::GetHandle));
}

// Possibly inside one of the transfer's own libcurl callbacks: the observer hears Cancelled
// now and nothing after, while the handle and the Service leave after the pool's step.
void PooledService::ReleaseOnWorker()
{
    service->Call(boost::mem_fn(&Service::Release));
    manager.RemovePooled(this, handle);
    manager.Retire(std::shared_ptr<void>(std::move(service)));
}

} // namespace detail
} // namespace hftp
