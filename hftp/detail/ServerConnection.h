#pragma once

#include "hftp/IServerConnection.h"

#include <string>

namespace hftp {
namespace detail {

// Runs each request as a pooled text-body transfer whose collecting observer owns it and
// answers the callback once, on the shared worker.
class ServerConnection : public IServerConnection
{
public:
    // An empty body makes a GET, any other a POST. Returns once the transfer is handed to
    // the pool; creation errors leave it as exceptions.
    void SendRequest(int requestId, const std::string& url, const std::string& body,
                     ResponseCallback callback) override;

    // Releases the transfers of every request still running, so that each callback gets
    // Cancelled, and answers every request sent from then on Cancelled at once, on the
    // sender's thread; for the process teardown.
    static void CancelRequests();
    // Lets requests run again once the teardown is over.
    static void AcceptRequests();
};

} // namespace detail
} // namespace hftp
