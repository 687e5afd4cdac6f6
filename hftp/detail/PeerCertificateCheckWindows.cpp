#include "hftp/detail/PeerCertificateCheck.h"

#define SECURITY_WIN32
#include <windows.h>
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include "hftp/detail/PeerCertificateCheckRevocation.h"
#include "hftp/detail/PeerCertificateCheckRules.h"

#include <memory>
#include <string>

namespace hftp {
namespace detail {

namespace {

// Revocation lists that cannot be had must not hold a download up for long, nor every pooled
// transfer with it: all of a chain's lists together get this long.
const long RevocationMilliseconds = 5000;
// The system fetches nothing: the lists are fetched by PeerCertificateCheckRevocation, within
// its bound. What the system knows by itself still counts.
const DWORD RevocationFromCache =
    CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY | CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL;
// Revocation is checked on a best-effort basis: a status that cannot be learnt passes.
const DWORD RevocationUnknown = CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;

struct CertificateRelease
{
    void operator()(const CERT_CONTEXT* certificate) const { CertFreeCertificateContext(certificate); }
};
struct ChainRelease
{
    void operator()(const CERT_CHAIN_CONTEXT* chain) const { CertFreeCertificateChain(chain); }
};

typedef std::unique_ptr<const CERT_CONTEXT, CertificateRelease> CertificatePtr;
typedef std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainRelease> ChainPtr;

// The Schannel context of the innermost TLS session of the connection; null when there is none.
// Once connected, that is the session with the server, also in a tunnel through an HTTPS proxy;
// the session with such a proxy is not to be had then.
CtxtHandle* SchannelContext(CURL* handle)
{
    curl_tlssessioninfo* session = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || !session)
        return nullptr;
    if (session->backend != CURLSSLBACKEND_SCHANNEL)
        return nullptr;
    return static_cast<CtxtHandle*>(session->internals);
}

// The server's certificate; the store it comes in holds the others the server sent.
CertificatePtr ServerCertificate(CtxtHandle* context)
{
    PCCERT_CONTEXT certificate = nullptr;
    if (QueryContextAttributesW(context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK)
        return nullptr;
    return CertificatePtr(certificate);
}

// The host as a certificate has to name it: in lower case, without the brackets of an IPv6
// address or the trailing dot of a fully qualified name.
std::string NormalHost(std::string host)
{
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (!host.empty() && host.back() == '.')
        host.pop_back();
    for (char& c : host)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return host;
}

ChainPtr BuildChain(const CERT_CONTEXT* certificate)
{
    LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof(para);
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &para,
                                 CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | RevocationFromCache,
                                 nullptr, &chain))
        return nullptr;
    return ChainPtr(chain);
}

// A chain to a trusted root with no fault but an unknown revocation status. The names and the
// rest are PeerCertificateCheckRules' to judge: the system's SSL policy asks less of them.
bool IsSound(const CERT_CHAIN_CONTEXT* chain)
{
    return (chain->TrustStatus.dwErrorStatus & ~RevocationUnknown) == 0;
}

struct ChainFault
{
    DWORD status;
    HRESULT problem;
};

// The faults a user can be told about, the gravest first.
const ChainFault ChainFaults[] = {
    {CERT_TRUST_IS_REVOKED, CRYPT_E_REVOKED},
    {CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN, CERT_E_UNTRUSTEDROOT},
    {CERT_TRUST_IS_NOT_TIME_VALID, CERT_E_EXPIRED},
};

long ProblemOf(const CERT_CHAIN_CONTEXT* chain)
{
    for (const ChainFault& fault : ChainFaults)
        if (chain->TrustStatus.dwErrorStatus & fault.status)
            return fault.problem;
    return 0;
}

PeerCertificateCheck::Verdict Refuse(long& problem, long why)
{
    problem = why;
    return PeerCertificateCheck::Refused;
}

} // namespace

PeerCertificateCheck::Verdict PeerCertificateCheck::Check(CURL* handle, bool tls, const std::string& host,
                                                          const ProxyInfo& proxy, long& problem)
{
    problem = 0;
    if (!tls)
        return NothingToCheck;
    // A TLS peer with no TLS session to look at is not taken on trust.
    CtxtHandle* context = SchannelContext(handle);
    if (!context)
        return Refused;
    const CertificatePtr certificate = ServerCertificate(context);
    const std::string name = NormalHost(host);
    if (!certificate || name.empty())
        return Refused;
    const ChainPtr chain = BuildChain(certificate.get());
    if (!chain)
        return Refused;
    if (!IsSound(chain.get()))
        return Refuse(problem, ProblemOf(chain.get()));
    if (!PeerCertificateCheckRules::NamesHost(chain.get(), name))
        return Refuse(problem, CERT_E_CN_NO_MATCH);
    if (!PeerCertificateCheckRules::Admit(chain.get(), name))
        return Refused;
    // Last: the lists are fetched only for a chain that passes everything else.
    if (PeerCertificateCheckRevocation::Revoked(chain.get(), RevocationMilliseconds, proxy))
        return Refuse(problem, CRYPT_E_REVOKED);
    return Trusted;
}

} // namespace detail
} // namespace hftp
