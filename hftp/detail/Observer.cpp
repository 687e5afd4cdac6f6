#include "hftp/detail/Observer.h"

#include "hftp/EventCode.h"

#include <string>
#include <utility>

namespace hftp {
namespace detail {

Observer::Observer(int requestId, const ResponseCallback& callback)
    : callback(callback), requestId(requestId)
{
}

Observer::~Observer()
{
    // The service holds this observer, so a service still set here is the one being torn
    // down around us: it must not be deleted a second time.
    service.release();
}

bool Observer::OnEvent(IDataAccessor* data, IDownloadStatus* status)
{
    const int code = status->GetEventCode();
    if (code == DataReceived)
    {
        response.insert(response.end(), data->GetData(), data->GetData() + data->GetSize());
        return true;
    }
    const bool completed = code == Completed;
    callback(requestId, code, completed ? std::string(response.begin(), response.end()) : std::string());
    ReleaseService(*status);
    return completed;
}

void Observer::SetService(std::unique_ptr<IService> newService)
{
    service = std::move(newService);
}

// A terminal event without libcurl's result comes from inside one of the service's own
// libcurl callbacks (or from its destructor): tearing the service down there would pull
// it from under libcurl, so it stays until it can be released after that call.
void Observer::ReleaseService(const IDownloadStatus& status)
{
    if (status.GetCurlCode())
        service.reset();
}

} // namespace detail
} // namespace hftp
