#pragma once

#include "aotl/DefaultWorkerThreadPolicy.h"
#include "aotl/OwnThread.h"
#include "aotl/detail/ActiveObject.h"
#include "hftp/IObserver.h"
#include "hftp/IService.h"
#include "hftp/ProxyInfo.h"
#include "hftp/detail/Service.h"

#include <atomic>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace hftp {
namespace detail {

// A transfer run as one blocking job on a worker thread of its own. Each constructor
// returns once the transfer is queued there. Releasing the service waits for the transfer
// to end by itself, then joins the thread. Two releases cannot wait, and cancel instead: from
// one of its own observer calls, and from the shared worker of the pooled services, which
// would stop every pooled transfer meanwhile, or for ever when this observer needs that worker.
// The observer then hears Cancelled, unless it has heard the end, and nothing after; the
// transfer stops at libcurl's next call, and the thread disposes of the service and ends by
// itself.
class LonerService : public IService, private boost::noncopyable
{
public:
    // Byte body and text body: a POST, or a GET when the body is empty.
    LonerService(const std::string& url, const std::vector<unsigned char>& body,
                 boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy, const std::string& user,
                 const std::string& password, int timeout);
    LonerService(const std::string& url, const std::string& body, boost::shared_ptr<IObserver> observer,
                 const ProxyInfo& proxy, const std::string& user, const std::string& password, int timeout);
    // Range: bytes first to last inclusive, -1 for a bound left out; 0 and 0 ask for the size.
    LonerService(const std::string& url, std::int64_t first, std::int64_t last,
                 boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy, const std::string& user,
                 const std::string& password, int timeout);
    // Request: HTTP errors are facts, not failures; no redirects; hard timeouts.
    LonerService(bool noBody, const std::string& url, boost::shared_ptr<IObserver> observer,
                 const ProxyInfo& proxy, const std::string& user, const std::string& password, int timeout,
                 const std::string& body, const std::vector<std::string>& headers);
    // Plain: a GET with extra request header lines; `originHeaders` only to the address's origin.
    LonerService(const std::string& url, boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                 const std::string& user, const std::string& password, int timeout,
                 const std::vector<std::string>& headers, const std::vector<std::string>& originHeaders = {});
    ~LonerService() override;

    // Returns once the transfer has ended; at once when called from the service's own
    // thread (from its observer).
    void Wait() override;

private:
    typedef AOTL::OwnThread<Service, std::exception, AOTL::DefaultWorkerThreadPolicy> OwnThreadPolicy;
    typedef AOTL::detail::ActiveObject<Service, OwnThreadPolicy> ServiceObject;

    void Start();
    void Retire();

    // On the heap, so that a retiring service can outlive this shell on its own thread.
    std::unique_ptr<ServiceObject> service;
    const std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

} // namespace detail
} // namespace hftp
