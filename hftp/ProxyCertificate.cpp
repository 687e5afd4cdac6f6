#include "hftp/ProxyCertificate.h"

#include <curl/curl.h>

#include <memory>
#include <string>

#include "hftp/detail/PeerCertificateCheck.h"

namespace hftp {

namespace {

struct EasyRelease
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

bool IsTls(const ProxyInfo& proxy)
{
    return !proxy.host.empty() &&
           (proxy.type == CURLPROXY_HTTPS || curl_strnequal(proxy.address.c_str(), "https://", 8));
}

struct UrlRelease
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The proxy's own place as an https address, at the port the transfer goes to (libcurl's 443
// where the address names none); empty when the address cannot be read.
std::string ProxyOrigin(const ProxyInfo& proxy)
{
    const std::unique_ptr<CURLU, UrlRelease> url(curl_url());
    char* host = nullptr;
    char* port = nullptr;
    if (!url ||
        curl_url_set(url.get(), CURLUPART_URL, proxy.address.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
            CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_SCHEME, "https", 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK) {
        curl_free(host);
        return std::string();
    }
    const std::string origin = "https://" + std::string(host) + ":" + port + "/";
    curl_free(host);
    curl_free(port);
    return origin;
}

// What the handshake showed, taken once the connection is up and before a request would go.
struct Probe
{
    CURL* handle;
    const ProxyInfo& proxy;
    bool reached;
    detail::PeerCertificateCheck::Verdict verdict;
    long problem;
};

// Looks at the session and stops the transfer there: not a byte of a request goes to the proxy.
int LookAtSession(void* data, char*, char*, int, int)
{
    Probe& probe = *static_cast<Probe*>(data);
    probe.reached = true;
    probe.verdict =
        detail::PeerCertificateCheck::Check(probe.handle, true, probe.proxy.host, probe.proxy, probe.problem);
    return CURL_PREREQFUNC_ABORT;
}

} // namespace

ProxyCertificate CheckProxyCertificate(const ProxyInfo& proxy, long connectSeconds, long& problem)
{
    problem = 0;
    if (!IsTls(proxy))
        return ProxyCertificate::NotTls;
    const std::string origin = ProxyOrigin(proxy);
    const std::unique_ptr<CURL, EasyRelease> easy(curl_easy_init());
    if (!easy || origin.empty())
        return ProxyCertificate::Refused;
    Probe probe = {easy.get(), proxy, false, detail::PeerCertificateCheck::Refused, 0};
    curl_easy_setopt(easy.get(), CURLOPT_URL, origin.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT, connectSeconds > 0 ? connectSeconds : 60L);
    curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy.get(), CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    curl_easy_setopt(easy.get(), CURLOPT_PREREQFUNCTION, &LookAtSession);
    curl_easy_setopt(easy.get(), CURLOPT_PREREQDATA, static_cast<void*>(&probe));
    const CURLcode result = curl_easy_perform(easy.get());
    if (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CACERT_BADFILE)
        return ProxyCertificate::Refused;
    if (!probe.reached)
        return ProxyCertificate::Unreachable;
    problem = probe.problem;
    return probe.verdict == detail::PeerCertificateCheck::Refused ? ProxyCertificate::Refused
                                                                  : ProxyCertificate::Trusted;
}

} // namespace hftp
