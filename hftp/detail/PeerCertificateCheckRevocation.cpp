#include "hftp/detail/PeerCertificateCheckRevocation.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace hftp {
namespace detail {

namespace {

// Larger lists are not fetched: the status of their certificates stays unknown.
const std::size_t LargestList = 16 * 1024 * 1024;

struct LocalRelease
{
    void operator()(void* memory) const { LocalFree(memory); }
};
struct EasyRelease
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListRelease
{
    void operator()(const CRL_CONTEXT* list) const { CertFreeCRLContext(list); }
};

// An http address, in the ASCII it must be written in; empty for any other.
std::string HttpAddress(const CERT_ALT_NAME_ENTRY& entry)
{
    std::string address;
    for (const wchar_t* c = entry.dwAltNameChoice == CERT_ALT_NAME_URL ? entry.pwszURL : L""; *c; ++c)
        address += *c < 0x80 ? static_cast<char>(*c) : '?';
    return curl_strnequal(address.c_str(), "http://", 7) ? address : std::string();
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* body)
{
    std::string& collected = *static_cast<std::string*>(body);
    if (collected.size() + size * count > LargestList)
        return 0;
    collected.append(data, size * count);
    return size * count;
}

// Through the proxy, as the transfer's requests go; its credentials only where the transfer sends
// them in the clear anyway.
void UseProxy(CURL* easy, const ProxyInfo& proxy)
{
    if (proxy.host.empty()) {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        return;
    }
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.address.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(proxy.type));
    const bool tls = proxy.type == CURLPROXY_HTTPS || curl_strnequal(proxy.address.c_str(), "https://", 8);
    if (tls || proxy.credentials.empty())
        return;
    curl_easy_setopt(easy, CURLOPT_PROXYUSERPWD, proxy.credentials.c_str());
    if (proxy.authMethods)
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, proxy.authMethods);
}

// The body of a 200 answer from `url`, before `end`; empty when there is none.
std::string Fetch(const std::string& url, DWORD end, const ProxyInfo& proxy)
{
    // Differences of tick counts hold across the counter's wrap.
    const long milliseconds = static_cast<long>(end - GetTickCount());
    const std::unique_ptr<CURL, EasyRelease> easy(curl_easy_init());
    if (!easy || milliseconds <= 0)
        return std::string();
    std::string body;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    UseProxy(easy.get(), proxy);
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, milliseconds);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, milliseconds);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, static_cast<void*>(&body));
    long status = 0;
    if (curl_easy_perform(easy.get()) != CURLE_OK ||
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
        return std::string();
    return body;
}

// Whether `list`, a DER revocation list, is signed by `issuer` and names `certificate`.
bool Lists(const std::string& list, const CERT_CONTEXT* certificate, const CERT_CONTEXT* issuer)
{
    const std::unique_ptr<const CRL_CONTEXT, ListRelease> decoded(CertCreateCRLContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(list.data()), static_cast<DWORD>(list.size())));
    if (!decoded ||
        !CryptVerifyCertificateSignatureEx(
            0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CRL, const_cast<CRL_CONTEXT*>(decoded.get()),
            CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT, const_cast<CERT_CONTEXT*>(issuer), 0, nullptr))
        return false;
    CRL_ENTRY* entry = nullptr;
    return CertFindCertificateInCRL(certificate, decoded.get(), 0, nullptr, &entry) && entry;
}

// Whether a list at one of the http addresses `certificate` names, fetched before `end`, lists it.
bool Listed(const CERT_CONTEXT* certificate, const CERT_CONTEXT* issuer, DWORD end, const ProxyInfo& proxy)
{
    const CERT_INFO* info = certificate->pCertInfo;
    const CERT_EXTENSION* extension =
        CertFindExtension(szOID_CRL_DIST_POINTS, info->cExtension, info->rgExtension);
    void* decoded = nullptr;
    DWORD size = 0;
    if (!extension ||
        !CryptDecodeObjectEx(X509_ASN_ENCODING, X509_CRL_DIST_POINTS, extension->Value.pbData,
                             extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &size))
        return false;
    const std::unique_ptr<CRL_DIST_POINTS_INFO, LocalRelease> points(
        static_cast<CRL_DIST_POINTS_INFO*>(decoded));
    for (DWORD i = 0; i < points->cDistPoint; ++i) {
        const CRL_DIST_POINT_NAME& name = points->rgDistPoint[i].DistPointName;
        if (name.dwDistPointNameChoice != CRL_DIST_POINT_FULL_NAME)
            continue;
        for (DWORD j = 0; j < name.FullName.cAltEntry; ++j) {
            const std::string url = HttpAddress(name.FullName.rgAltEntry[j]);
            if (!url.empty() && Lists(Fetch(url, end, proxy), certificate, issuer))
                return true;
        }
    }
    return false;
}

} // namespace

bool PeerCertificateCheckRevocation::Revoked(const CERT_CHAIN_CONTEXT* chain, long milliseconds,
                                             const ProxyInfo& proxy)
{
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    for (DWORD i = 0; i < chain->cChain; ++i) {
        const CERT_SIMPLE_CHAIN& path = *chain->rgpChain[i];
        for (DWORD j = 0; j + 1 < path.cElement; ++j)
            if (Listed(path.rgpElement[j]->pCertContext, path.rgpElement[j + 1]->pCertContext, end, proxy))
                return true;
    }
    return false;
}

} // namespace detail
} // namespace hftp
