#pragma once

#include <curl/curl.h>
#include <string>

namespace hftp {
namespace detail {

// Checks the certificate of the server a transfer is connected to, before a request goes out
// on the connection, against the system's trusted roots and the host of the address about to
// be fetched (after redirects, the one of this hop). libcurl's Windows TLS back end leaves that
// check to the system's TLS layer, which does not make it everywhere (wine's does not), and the
// system's rules are looser than a browser's; libcurl's other back ends make the check in the
// handshake, and there this one has nothing to add.
class PeerCertificateCheck
{
public:
    enum Verdict
    {
        // A plain HTTP hop, or a TLS session that libcurl has checked itself.
        NothingToCheck,
        Trusted,
        Refused
    };

    // `secure`: the hop goes to an https address, so a TLS session with its server must be
    // there to check, against the host of that address. Otherwise `tlsProxy`, when not empty,
    // is the host of the HTTPS proxy the request goes through: the only TLS session is the one
    // with the proxy, checked against that name.
    static Verdict Check(CURL* handle, bool secure, const std::string& tlsProxy);
};

} // namespace detail
} // namespace hftp
