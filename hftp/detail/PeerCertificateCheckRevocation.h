#pragma once

#include <windows.h>
#include <wincrypt.h>

#include "hftp/ProxyInfo.h"

namespace hftp {
namespace detail {

// Whether a chain's certificates are on the revocation lists their issuers publish, the lists
// fetched here within a bound of our own. The system's fetch waits far longer than it is told
// to for a server that drops packets or never answers (wine's about two minutes for each
// address), on the thread that runs every pooled transfer, and wine passes a revoked
// certificate once it holds the list in its cache.
class PeerCertificateCheckRevocation
{
public:
    // A list that a certificate's issuer signed, fetched over http from an address the
    // certificate names, lists it. All lists together get `milliseconds`; a list that cannot be
    // had within that time, or not at all, lists nothing. The lists are fetched through `proxy`
    // (direct when its host is empty); its credentials go only to a plain HTTP proxy, to which
    // the transfer sends them anyway, never over a TLS connection to a proxy nobody checked.
    static bool Revoked(const CERT_CHAIN_CONTEXT* chain, long milliseconds, const ProxyInfo& proxy);
};

} // namespace detail
} // namespace hftp
