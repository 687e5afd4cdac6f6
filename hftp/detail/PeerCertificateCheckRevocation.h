#pragma once

#include <windows.h>
#include <wincrypt.h>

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
    // had within that time, or not at all, lists nothing.
    static bool Revoked(const CERT_CHAIN_CONTEXT* chain, long milliseconds);
};

} // namespace detail
} // namespace hftp
