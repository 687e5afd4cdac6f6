#pragma once

#include <curl/curl.h>

namespace hftp {
namespace detail {

// Checks the certificate of the server a transfer is talking to over TLS, against the system's
// trusted roots and the host of the address being fetched (after redirects, the last one).
// libcurl's Windows TLS back end leaves that check to the system's TLS layer, which does not
// make it everywhere (wine's does not); libcurl's other back ends make it in the handshake,
// and there the check has nothing to add.
class PeerCertificateCheck
{
public:
    enum Verdict
    {
        // No TLS session with the server yet, or one that libcurl has checked itself.
        NothingToCheck,
        Trusted,
        Refused
    };

    static Verdict Check(CURL* handle);
};

} // namespace detail
} // namespace hftp
