#pragma once

#include "hftp/ProxyInfo.h"

namespace hftp {

// How an HTTPS proxy's own certificate stands.
enum class ProxyCertificate
{
    // The proxy speaks no TLS with its clients: there is no certificate to check.
    NotTls,
    Trusted,
    Refused,
    // No handshake could be made (the proxy out of reach): the transfer will find out itself.
    Unreachable
};

// Checks an HTTPS proxy's certificate with a TLS handshake of its own, direct to the proxy and
// by the rules every server's certificate meets (against the proxy's host name), sending nothing
// else. A transfer that tunnels through such a proxy sends its request for the tunnel, with the
// proxy's credentials, before the transfer can look at the proxy's certificate: this check goes
// first. A refusal sets `problem` as PeerCertificateCheck does (0 where no more is known).
ProxyCertificate CheckProxyCertificate(const ProxyInfo& proxy, long connectSeconds, long& problem);

} // namespace hftp
