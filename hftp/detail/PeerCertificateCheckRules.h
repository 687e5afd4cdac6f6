#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <string>

namespace hftp {
namespace detail {

// What a browser asks of a server's certificate beyond what the system's chain engine checks
// (wine's accepts weak signatures and keys, names in the common name only, wildcards over
// whole suffixes and addresses, and intermediates limited to other uses).
class PeerCertificateCheckRules
{
public:
    // `chain` ends in a trusted root; `host` is the lower-case host of the address, without
    // brackets or a trailing dot.
    static bool Admit(const CERT_CHAIN_CONTEXT* chain, const std::string& host);
    // Whether the chain's leaf names the host, the first of Admit's rules.
    static bool NamesHost(const CERT_CHAIN_CONTEXT* chain, const std::string& host);
};

} // namespace detail
} // namespace hftp
