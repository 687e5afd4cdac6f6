#include "hftp/detail/PeerCertificateCheck.h"

namespace hftp {
namespace detail {

// libcurl's own TLS back end refuses an untrusted server or proxy in the handshake, with the
// peer and host verification the engine asks for.
PeerCertificateCheck::Verdict PeerCertificateCheck::Check(CURL*, bool, const std::string&, const ProxyInfo&,
                                                          long&)
{
    return NothingToCheck;
}

} // namespace detail
} // namespace hftp
