#include "hftp/detail/Observer.h"

#include "hftp/EventCode.h"
#include "hftp/detail/PooledService.h"

#include <boost/shared_ptr.hpp>
#include <boost/thread/locks.hpp>
#include <string>
#include <utility>

namespace hftp {
namespace detail {

Observer::Observer(int requestId, const ResponseCallback& callback) : callback(callback), requestId(requestId)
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
    if (code == DataReceived) {
        response.insert(response.end(), data->GetData(), data->GetData() + data->GetSize());
        return true;
    }
    Finish(code, *status);
    return code == Completed;
}

void Observer::SetService(std::unique_ptr<IService> newService)
{
    boost::lock_guard<boost::mutex> lock(mutex);
    if (!ended)
        service.swap(newService);
    // Out of here the previous service, or the new one when the request has ended already,
    // goes when newService does.
}

std::unique_ptr<IService> Observer::TakeService()
{
    boost::lock_guard<boost::mutex> lock(mutex);
    return std::move(service);
}

// A terminal event without libcurl's result, other than Cancelled, comes from inside the
// service's own libcurl header callback: the answer and the release run as a job of their
// own on the shared worker, after the pool's step, so that the service outlives that call and
// whatever the callback starts runs in full. The others come from a job or a destructor and
// are answered at once. A cancellation from the destructor finds no service here: whoever
// destroys it has taken it out.
void Observer::Finish(int code, const IDownloadStatus& status)
{
    std::unique_ptr<IService> owned;
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        ended = true;
        owned = std::move(service);
    }
    const std::string text =
        code == Completed ? std::string(response.begin(), response.end()) : std::string();
    if (code == Cancelled || status.GetCurlCode()) {
        callback(requestId, code, text);
        return;
    }
    boost::shared_ptr<IService> later(owned.release());
    const ResponseCallback answer = callback;
    const int id = requestId;
    PooledService::PostToSharedWorker([answer, id, code, text, later]() mutable {
        answer(id, code, text);
        later.reset();
    });
}

} // namespace detail
} // namespace hftp
