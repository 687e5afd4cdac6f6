#pragma once

#include <boost/function.hpp>
#include <string>

namespace hftp {

// (request id, event code, response text): called once when a request has ended.
typedef boost::function<void(int, int, const std::string&)> ResponseCallback;

// Short request-response exchanges: the whole response arrives in one callback call, on the
// worker that all pooled services share. From there the callback may do what an observer call
// of a pooled service may (IObserver): send the next request, create or release services. The
// connection may be released at any time; requests already sent go on.
class IServerConnection
{
public:
    virtual ~IServerConnection() {}

    virtual void SendRequest(int requestId, const std::string& url, const std::string& body,
                             ResponseCallback callback) = 0;
};

} // namespace hftp
