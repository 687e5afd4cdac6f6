#pragma once

#include "aotl/detail/ActiveObject.h"
#include "hftp/IObserver.h"
#include "hftp/IService.h"
#include "hftp/ProxyInfo.h"
#include "hftp/detail/IPooled.h"
#include "hftp/detail/Service.h"
#include "hftp/detail/ServicesManager.h"

#include <atomic>
#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <curl/curl.h>
#include <memory>
#include <string>
#include <vector>

namespace hftp {
namespace detail {

// A transfer on the worker shared by all pooled services, driven by the curl pool. Each
// constructor returns once the transfer is handed to the pool. Releasing the service
// before its end aborts the transfer: the observer's last event is then Cancelled, sent
// before the destructor returns. It may be released from any observer call, its own
// included: inside the pool's step the Service itself goes only once the step is over.
class PooledService : public IPooled, public IService, private boost::noncopyable
{
public:
    // Byte body and text body: a POST, or a GET when the body is empty.
    PooledService(const std::string& url, const std::vector<unsigned char>& body,
                  boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy, const std::string& user,
                  const std::string& password, int timeout);
    PooledService(const std::string& url, const std::string& body, boost::shared_ptr<IObserver> observer,
                  const ProxyInfo& proxy, const std::string& user, const std::string& password, int timeout);
    // Range: bytes first to last inclusive, -1 for a bound left out; 0 and 0 ask for the size.
    PooledService(const std::string& url, std::int64_t first, std::int64_t last,
                  boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy, const std::string& user,
                  const std::string& password, int timeout);
    // Request: HTTP errors are facts, not failures; no redirects; hard timeouts.
    PooledService(bool noBody, const std::string& url, boost::shared_ptr<IObserver> observer,
                  const ProxyInfo& proxy, const std::string& user, const std::string& password, int timeout,
                  const std::string& body, const std::vector<std::string>& headers);
    // Plain: a GET with extra request header lines; `originHeaders` only to the address's origin.
    PooledService(const std::string& url, boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                  const std::string& user, const std::string& password, int timeout,
                  const std::vector<std::string>& headers,
                  const std::vector<std::string>& originHeaders = {});
    // Post: a POST of `body`, also an empty one, with extra request header lines.
    PooledService(const std::string& url, boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                  const std::string& user, const std::string& password, int timeout,
                  const std::vector<std::string>& headers, const std::vector<std::string>& originHeaders,
                  const std::string& body);
    ~PooledService() override;

    // From the pool, on the shared worker: queues the terminal event behind the pool's step.
    void OnCompleted(CURLcode result) override;

    // Runs work on the shared worker after every job queued there before, e.g. to let go
    // of a pooled service outside its libcurl callbacks.
    static void PostToSharedWorker(boost::function<void()> work);

private:
    typedef AOTL::detail::ActiveObject<Service, ServicesManager::SharedThreadPolicy> ServiceObject;

    typedef boost::function<std::unique_ptr<ServiceObject>()> Maker;

    // Builds the Service on the shared worker, and hands its handle to the pool, in one job
    // there: each trip to the worker costs a thread switch.
    template <class... Args>
    void Create(const Args&... args);
    // The part common to every construction form, kept out of the template.
    void Register(const Maker& make);
    void Build(std::unique_ptr<ServiceObject> built);
    void ReleaseOnWorker();

    // Obtained before the service is built, so that a pool that cannot be created fails the
    // construction before the observer could hear of it.
    ServicesManager& manager;
    // Touched on the shared worker, or by a caller waiting for it. Shared with the job that
    // disposes of the Service after its end.
    std::shared_ptr<ServiceObject> service;
    // The Service's easy handle, which it keeps for its whole life.
    void* handle = nullptr;
    // Set on the worker once the Service has been disposed of after its terminal event.
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};

template <class... Args>
void PooledService::Create(const Args&... args)
{
    Register([&args...] { return std::unique_ptr<ServiceObject>(new ServiceObject(args...)); });
}

} // namespace detail
} // namespace hftp
