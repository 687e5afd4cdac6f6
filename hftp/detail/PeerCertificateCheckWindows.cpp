#include "hftp/detail/PeerCertificateCheck.h"

#include "tools/StringTools.h"

#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
#define SECURITY_WIN32
#include <windows.h>
#include <wincrypt.h>
#include <security.h>
#include <schannel.h>
#include <wininet.h>

#include "hftp/detail/PeerCertificateCheckRules.h"
#include "hftp/detail/PeerCertificateCheckSources.h"

#include <memory>
#include <string>

namespace hftp {
namespace detail {

namespace {

// Revocation lists that cannot be had must not hold a download up for long: first their servers
// have this long to accept a connection, all of them together; then the system has this long to
// fetch the lists, all of them together (wine does not keep to it, but does not wait long for a
// server that answers).
const long RevocationSourcesMilliseconds = 5000;
const DWORD RevocationFetchMilliseconds = 10000;
const DWORD RevocationFromCache = CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY | CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL;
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
struct UrlRelease
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextRelease
{
    void operator()(char* text) const { curl_free(text); }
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

// The host of the address being fetched; empty when there is none.
std::string FetchedHost(CURL* handle)
{
    char* address = nullptr;
    std::unique_ptr<CURLU, UrlRelease> url(curl_url());
    if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &address) != CURLE_OK || !address || !url)
        return std::string();
    char* host = nullptr;
    if (curl_url_set(url.get(), CURLUPART_URL, address, 0) != CURLUE_OK
        || curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return std::string();
    const std::unique_ptr<char, TextRelease> hostHolder(host);
    return host;
}

bool IsAddress(const std::string& host)
{
    return host.find(':') != std::string::npos || host.find_first_not_of("0123456789.") == std::string::npos;
}

ChainPtr BuildChain(const CERT_CONTEXT* certificate, DWORD revocation)
{
    LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof(para);
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
    para.dwUrlRetrievalTimeout = RevocationFetchMilliseconds;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &para,
                                 CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT
                                     | CERT_CHAIN_REVOCATION_ACCUMULATIVE_TIMEOUT | revocation,
                                 nullptr, &chain))
        return nullptr;
    return ChainPtr(chain);
}

// The chain with the revocation status the system knows, or learns from servers that answer.
ChainPtr BuildCheckedChain(const CERT_CONTEXT* certificate)
{
    ChainPtr chain = BuildChain(certificate, RevocationFromCache);
    if (!chain || (chain->TrustStatus.dwErrorStatus & RevocationUnknown) == 0
        || !PeerCertificateCheckSources::Answer(chain.get(), RevocationSourcesMilliseconds))
        return chain;
    return BuildChain(certificate, 0);
}

// A chain to a trusted root with no fault but an unknown revocation status. The chain's own
// status is read because wine's SSL policy passes a chain that ends short of any root.
bool IsSound(const CERT_CHAIN_CONTEXT* chain)
{
    return (chain->TrustStatus.dwErrorStatus & ~RevocationUnknown) == 0;
}

// The system's SSL policy for a server of that name, the revocation status left to IsSound
// (wine's policy fails an unknown status whatever the policy's flags say). An address is left
// to PeerCertificateCheckRules: wine's policy matches names only.
bool MeetsServerPolicy(const CERT_CHAIN_CONTEXT* chain, const std::string& host)
{
    std::wstring name;
    if (!IsAddress(host) && !Tools::StringTools::Utf8ToWide(host, name))
        return false;
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA server = {};
    server.cbSize = sizeof(server);
    server.dwAuthType = AUTHTYPE_SERVER;
    server.fdwChecks = SECURITY_FLAG_IGNORE_REVOCATION;
    server.pwszServerName = name.empty() ? nullptr : const_cast<wchar_t*>(name.c_str());
    CERT_CHAIN_POLICY_PARA policy = {};
    policy.cbSize = sizeof(policy);
    policy.pvExtraPolicyPara = &server;
    CERT_CHAIN_POLICY_STATUS status = {};
    status.cbSize = sizeof(status);
    return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)
        && status.dwError == 0;
}

} // namespace

PeerCertificateCheck::Verdict PeerCertificateCheck::Check(CURL* handle, bool secure, const std::string& tlsProxy)
{
    if (!secure && tlsProxy.empty())
        return NothingToCheck;
    // A TLS hop with no TLS session to look at is not taken on trust.
    CtxtHandle* context = SchannelContext(handle);
    if (!context)
        return Refused;
    const CertificatePtr certificate = ServerCertificate(context);
    const std::string host = NormalHost(secure ? FetchedHost(handle) : tlsProxy);
    if (!certificate || host.empty())
        return Refused;
    const ChainPtr chain = BuildCheckedChain(certificate.get());
    return chain && IsSound(chain.get()) && MeetsServerPolicy(chain.get(), host)
                   && PeerCertificateCheckRules::Admit(chain.get(), host)
               ? Trusted
               : Refused;
}

} // namespace detail
} // namespace hftp
