#pragma once

#include <curl/curl.h>
#include <string>

#include "hftp/ProxyInfo.h"

namespace hftp {
namespace detail {

// Checks the certificate of the peer a transfer is connected to, before a request goes out on
// the connection, against the system's trusted roots and the peer's name: the host of the
// address about to be fetched (after redirects, the one of this hop), or an HTTPS proxy's.
// libcurl's Windows TLS back end leaves that check to the system's TLS layer, which does not
// make it everywhere (wine's does not), and the system's rules are looser than a browser's;
// libcurl's other back ends make the check in the handshake, and there this one has nothing
// to add.
class PeerCertificateCheck
{
public:
    enum Verdict
    {
        // A plain HTTP connection, or a TLS session that libcurl has checked itself.
        NothingToCheck,
        Trusted,
        Refused
    };

    // `tls`: the connection speaks TLS with the peer named `host` (the server of an https hop,
    // otherwise an HTTPS proxy), so a TLS session with it must be there to check. A refusal
    // sets `problem` to the system's error number for what is wrong, where it is one of these:
    // CRYPT_E_REVOKED, CERT_E_UNTRUSTEDROOT, CERT_E_EXPIRED, CERT_E_CN_NO_MATCH; otherwise 0.
    // Revocation lists are fetched through `proxy` (none when its host is empty), as the
    // transfer's own requests go.
    static Verdict Check(CURL* handle, bool tls, const std::string& host, const ProxyInfo& proxy,
                         long& problem);
};

} // namespace detail
} // namespace hftp
