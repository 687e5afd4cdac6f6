#pragma once

#include "hftp/IObserver.h"
#include "hftp/IServerConnection.h"
#include "hftp/IService.h"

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

    // The service that runs this request; released at the first terminal event.
    void SetService(std::unique_ptr<IService> service);

private:
    void ReleaseService(const IDownloadStatus& status);

    ResponseCallback callback;
    int requestId;
    std::vector<char> response;
    std::unique_ptr<IService> service;
};

} // namespace detail
} // namespace hftp
