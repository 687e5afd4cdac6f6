#pragma once

#include <windows.h>
#include <wincrypt.h>

namespace hftp {
namespace detail {

// Whether the servers a chain's revocation status comes from can be reached at all. The
// system's fetch of a revocation list waits for a server that drops packets far longer than
// it is told to (wine's about two minutes for each address), on the thread that runs every
// pooled transfer; a connection attempt of libcurl's keeps to its bound.
class PeerCertificateCheckSources
{
public:
    // Every http source named below the root accepts a connection within `milliseconds`, all of
    // them together; true when there is none.
    static bool Answer(const CERT_CHAIN_CONTEXT* chain, long milliseconds);
};

} // namespace detail
} // namespace hftp
