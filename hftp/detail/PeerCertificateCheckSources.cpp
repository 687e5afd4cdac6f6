#include "hftp/detail/PeerCertificateCheckSources.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace hftp {
namespace detail {

namespace {

struct LocalRelease
{
    void operator()(void* memory) const { LocalFree(memory); }
};
struct EasyRelease
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

std::string Narrow(const wchar_t* text)
{
    std::string narrow;
    for (; text && *text; ++text)
        narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
    return narrow;
}

bool IsHttp(const std::string& url)
{
    return curl_strnequal(url.c_str(), "http://", 7) != 0;
}

void AddSourcesOf(const CERT_CONTEXT* certificate, std::vector<std::string>& sources)
{
    const CERT_INFO* info = certificate->pCertInfo;
    const CERT_EXTENSION* extension = CertFindExtension(szOID_CRL_DIST_POINTS, info->cExtension, info->rgExtension);
    void* decoded = nullptr;
    DWORD size = 0;
    if (!extension
        || !CryptDecodeObjectEx(X509_ASN_ENCODING, X509_CRL_DIST_POINTS, extension->Value.pbData,
                                extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &size))
        return;
    const std::unique_ptr<CRL_DIST_POINTS_INFO, LocalRelease> points(static_cast<CRL_DIST_POINTS_INFO*>(decoded));
    for (DWORD i = 0; i < points->cDistPoint; ++i)
    {
        const CRL_DIST_POINT_NAME& name = points->rgDistPoint[i].DistPointName;
        if (name.dwDistPointNameChoice != CRL_DIST_POINT_FULL_NAME)
            continue;
        for (DWORD j = 0; j < name.FullName.cAltEntry; ++j)
        {
            const CERT_ALT_NAME_ENTRY& entry = name.FullName.rgAltEntry[j];
            const std::string url = entry.dwAltNameChoice == CERT_ALT_NAME_URL ? Narrow(entry.pwszURL) : "";
            if (IsHttp(url))
                sources.push_back(url);
        }
    }
}

// Connects and nothing more, direct, within the time left.
bool Connects(const std::string& url, long milliseconds)
{
    const std::unique_ptr<CURL, EasyRelease> easy(curl_easy_init());
    if (!easy || milliseconds <= 0)
        return false;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(easy.get(), CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, milliseconds);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, milliseconds);
    return curl_easy_perform(easy.get()) == CURLE_OK;
}

} // namespace

bool PeerCertificateCheckSources::Answer(const CERT_CHAIN_CONTEXT* chain, long milliseconds)
{
    std::vector<std::string> sources;
    for (DWORD i = 0; i < chain->cChain; ++i)
        for (DWORD j = 0; j + 1 < chain->rgpChain[i]->cElement; ++j)
            AddSourcesOf(chain->rgpChain[i]->rgpElement[j]->pCertContext, sources);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (const std::string& source : sources)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (!Connects(source, static_cast<long>(left.count())))
            return false;
    }
    return true;
}

} // namespace detail
} // namespace hftp
