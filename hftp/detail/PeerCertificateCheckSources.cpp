/*
 * Checks whether every http revocation-list source named by a chain's non-root certificates
 * accepts a direct connection within one shared time budget. Answer turns the budget into a
 * tick-count deadline and walks each simple chain. SourcesOfAnswer decodes each certificate's
 * distribution points and hands http addresses to Connects, which takes its time from what is left
 * before the deadline. The first source that fails ends the walk with false.
 */
#include "hftp/detail/PeerCertificateCheckSources.h"

#include <curl/curl.h>

#include <memory>
#include <string>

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

// An http address, in the ASCII it must be written in; empty for any other.
std::string HttpAddress(const CERT_ALT_NAME_ENTRY& entry)
{
    std::string address;
    // An entry that is not a URL walks an empty literal, so it yields an empty address.
    for (const wchar_t* c = entry.dwAltNameChoice == CERT_ALT_NAME_URL ? entry.pwszURL : L""; *c; ++c)
        address += *c < 0x80 ? static_cast<char>(*c) : '?';
    return curl_strnequal(address.c_str(), "http://", 7) ? address : std::string();
}

// Connects and nothing more, direct, before `end`.
bool Connects(const std::string& url, DWORD end)
{
    // Differences of tick counts hold across the counter's wrap.
    const long milliseconds = static_cast<long>(end - GetTickCount());
    const std::unique_ptr<CURL, EasyRelease> easy(curl_easy_init());
    // Past the deadline the remainder is zero or negative, so the source counts as not answering.
    if (!easy || milliseconds <= 0)
        return false;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    // An empty proxy string makes libcurl connect directly, even when proxy environment variables
    // are set.
    curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(easy.get(), CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, milliseconds);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, milliseconds);
    return curl_easy_perform(easy.get()) == CURLE_OK;
}

// Whether every http source the certificate names accepts a connection before `end`.
bool SourcesOfAnswer(const CERT_CONTEXT* certificate, DWORD end)
{
    const CERT_INFO* info = certificate->pCertInfo;
    const CERT_EXTENSION* extension = CertFindExtension(szOID_CRL_DIST_POINTS, info->cExtension, info->rgExtension);
    void* decoded = nullptr;
    DWORD size = 0;
    // A missing or unreadable extension leaves nothing to try, so the certificate passes.
    if (!extension
        || !CryptDecodeObjectEx(X509_ASN_ENCODING, X509_CRL_DIST_POINTS, extension->Value.pbData,
                                extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &size))
        return true;
    const std::unique_ptr<CRL_DIST_POINTS_INFO, LocalRelease> points(static_cast<CRL_DIST_POINTS_INFO*>(decoded));
    for (DWORD i = 0; i < points->cDistPoint; ++i)
    {
        const CRL_DIST_POINT_NAME& name = points->rgDistPoint[i].DistPointName;
        // Only a full name holds URLs; relative names are skipped.
        if (name.dwDistPointNameChoice != CRL_DIST_POINT_FULL_NAME)
            continue;
        for (DWORD j = 0; j < name.FullName.cAltEntry; ++j)
        {
            const std::string url = HttpAddress(name.FullName.rgAltEntry[j]);
            if (!url.empty() && !Connects(url, end))
                return false;
        }
    }
    return true;
}


} // namespace

bool PeerCertificateCheckSources::Answer(const CERT_CHAIN_CONTEXT* chain, long milliseconds)
{
    // The sum may wrap like the tick counter; the signed difference in Connects undoes that.
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    // The condition j + 1 < cElement skips each simple chain's last element, the root, so a
    // one-element chain checks nothing.
    for (DWORD i = 0; i < chain->cChain; ++i)
        for (DWORD j = 0; j + 1 < chain->rgpChain[i]->cElement; ++j)
            if (!SourcesOfAnswer(chain->rgpChain[i]->rgpElement[j]->pCertContext, end))
                return false;
    return true;
}

} // namespace detail
} // namespace hftp
