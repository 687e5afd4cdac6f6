/*
 * Shared helpers for the hftp engine tests. They build a RecordingObserver and one of three
 * Service kinds: a plain transfer with an optional timeout and header list, a byte range, or a
 * request with an optional body or noBody flag. Each is given a default ProxyInfo and two empty
 * strings. PerformAndDestroy then runs the chosen service to the end on the calling thread.
 */
#pragma once

#include "hftp/ProxyInfo.h"
#include "hftp/detail/Service.h"
#include "tests/hftp/RecordingObserver.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace test {

typedef boost::shared_ptr<RecordingObserver> ObserverPtr;
typedef std::unique_ptr<hftp::detail::Service> ServicePtr;

inline ObserverPtr NewObserver()
{
    return boost::make_shared<RecordingObserver>();
}

inline ServicePtr PlainService(const std::string& url, const boost::shared_ptr<hftp::IObserver>& observer,
                               long timeout = 0, const std::vector<std::string>& headers = {})
{
    return ServicePtr(new hftp::detail::Service(url, observer, hftp::ProxyInfo(), "", "", timeout, headers));
}

inline ServicePtr RangeService(const std::string& url, std::int64_t first, std::int64_t last,
                               const boost::shared_ptr<hftp::IObserver>& observer)
{
    // first and last are passed through unchanged; the header tests pass last as -1 for an open
    // range.
    return ServicePtr(new hftp::detail::Service(url, first, last, observer, hftp::ProxyInfo(), "", "", 0));
}

inline ServicePtr RequestService(const std::string& url, const boost::shared_ptr<hftp::IObserver>& observer,
                                 long timeout = 0, const std::string& body = "", bool noBody = false)
{
    // The flag comes first in this constructor's argument list, and the last argument is an empty
    // list.
    return ServicePtr(
        new hftp::detail::Service(noBody, url, observer, hftp::ProxyInfo(), "", "", timeout, body, {}));
}

// Runs the transfer on this thread, then destroys the service, so that whatever its
// destructor reports is recorded too.
inline void PerformAndDestroy(ServicePtr service)
{
    service->Perform();
    // The explicit reset runs the destructor before the caller inspects the observer.
    service.reset();
}

} // namespace test
} // namespace corvane
