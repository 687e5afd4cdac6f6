#include "hftp/detail/LonerService.h"

#include "hftp/detail/ServicesManager.h"

#include <boost/mem_fn.hpp>

namespace hftp {
namespace detail {

LonerService::LonerService(const std::string& url, const std::vector<unsigned char>& body,
                           boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                           const std::string& user, const std::string& password, int timeout)
    : service(new ServiceObject(url, body, observer, proxy, user, password, timeout))
{
    Start();
}

LonerService::LonerService(const std::string& url, const std::string& body,
                           boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                           const std::string& user, const std::string& password, int timeout)
    : service(new ServiceObject(url, body, observer, proxy, user, password, timeout))
{
    Start();
}

LonerService::LonerService(const std::string& url, std::int64_t first, std::int64_t last,
                           boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                           const std::string& user, const std::string& password, int timeout)
    : service(new ServiceObject(url, first, last, observer, proxy, user, password, timeout))
{
    Start();
}

LonerService::LonerService(bool noBody, const std::string& url, boost::shared_ptr<IObserver> observer,
                           const ProxyInfo& proxy, const std::string& user, const std::string& password,
                           int timeout, const std::string& body, const std::vector<std::string>& headers)
    : service(new ServiceObject(noBody, url, observer, proxy, user, password, timeout, body, headers))
{
    Start();
}

LonerService::LonerService(const std::string& url, boost::shared_ptr<IObserver> observer,
                           const ProxyInfo& proxy, const std::string& user, const std::string& password,
                           int timeout, const std::vector<std::string>& headers,
                           const std::vector<std::string>& originHeaders)
    : service(new ServiceObject(url, observer, proxy, user, password, timeout, headers, originHeaders))
{
    Start();
}

// Released from any other thread, the disposal of the service waits here, queued behind the
// transfer.
LonerService::~LonerService()
{
    if (service->IsWorkerThread()) {
        service->Call(boost::mem_fn(&Service::Release));
        return;
    }
    if (ServicesManager::OnSharedWorker())
        Retire();
}

// Jobs run in the order they were queued, so a Wait or the destructor's disposal queued
// later comes after the whole transfer.
void LonerService::Wait()
{
    service->Call(boost::mem_fn(&Service::Wait));
}

void LonerService::Start()
{
    const std::shared_ptr<std::atomic<bool>> flag = cancelled;
    service->Post([flag](Service& transfer) { transfer.Perform(*flag); });
}

// The disposal is queued behind the transfer on the loner's own thread, which then ends by
// itself.
void LonerService::Retire()
{
    cancelled->store(true);
    ServiceObject* const retiring = service.release();
    retiring->Post([retiring](Service&) { delete retiring; });
}

} // namespace detail
} // namespace hftp
