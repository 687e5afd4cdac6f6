#pragma once

#include "hftp/IObserver.h"
#include "hftp/IServerConnection.h"
#include "hftp/IService.h"

#include <boost/thread/mutex.hpp>
#include <memory>
#include <vector>

namespace hftp {
namespace detail {

// Gathers a whole response body in memory and hands it to the callback at the end, then
// lets go of the service that ran the request.
class Observer : public IObserver
{
public:
    Observer(int requestId, const ResponseCallback& callback);
    ~Observer() override;

    bool OnEvent(IDataAccessor* data, IDownloadStatus* status) override;

    // The service that runs this request; released at the first terminal event, or at once
    // when that event has come already. May be called from any thread.
    void SetService(std::unique_ptr<IService> service);
    // Hands the service over to the caller; the request goes on until that releases it.
    std::unique_ptr<IService> TakeService();

private:
    void Finish(int code, const IDownloadStatus& status);

    ResponseCallback callback;
    int requestId;
    std::vector<char> response;
    // Guards service and ended: the service is set by the thread that created it while the
    // transfer may already be running on its worker.
    boost::mutex mutex;
    std::unique_ptr<IService> service;
    bool ended = false;
};

} // namespace detail
} // namespace hftp
