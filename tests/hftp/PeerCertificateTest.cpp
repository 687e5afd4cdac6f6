// HTTPS servers are trusted only with a certificate of a trusted root for the host being fetched.
// On Windows the test root is trusted in the wine prefix; natively libcurl is pointed at it.
#include "hftp/EventCode.h"
#include "hftp/ProxyCertificate.h"
#include "tests/hftp/EngineTest.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvane {
namespace test {
namespace {

// What the library's own check tells of a refusal; libcurl's other back ends refuse in the
// handshake, and there it tells nothing.
#ifdef _WIN32
const long Untrusted = CERT_E_UNTRUSTEDROOT, Expired = CERT_E_EXPIRED, NameMismatch = CERT_E_CN_NO_MATCH;
#else
const long Untrusted = 0, Expired = 0, NameMismatch = 0;
#endif

// The form of an address that a redirect's query carries.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            escaped += static_cast<char>(c);
            continue;
        }
        char code[4];
        std::snprintf(code, sizeof(code), "%%%02X", c);
        escaped += code;
    }
    return escaped;
}

std::string RedirectTo(const std::string& url)
{
    return "/redirect/1?to=" + Escaped(url);
}

void Perform(ServicePtr service)
{
#ifndef _WIN32
    const char* root = std::getenv("CORVANE_TLS_ROOT");
    if (!root)
        throw std::runtime_error("CORVANE_TLS_ROOT names no test root");
    curl_easy_setopt(static_cast<CURL*>(service->GetHandle()), CURLOPT_CAINFO, root);
    curl_easy_setopt(static_cast<CURL*>(service->GetHandle()), CURLOPT_PROXY_CAINFO, root);
#endif
    PerformAndDestroy(std::move(service));
}

// A token for what one case sends. Its '!' is escaped in a redirect's query, so a server that
// redirects never receives the token as it is; only the request to the target carries it.
std::string NewToken()
{
    static std::random_device random;
    return "tok!" + std::to_string(random()) + "-" + std::to_string(random());
}

// How many connections of the scenario server received the token, in their bytes or in a Basic
// credential.
int TimesSeen(const std::string& token)
{
    const ObserverPtr observer = NewObserver();
    PerformAndDestroy(PlainService(ServerUrl("/seen?token=" + Escaped(token)), observer));
    return std::atoi(observer->body.c_str());
}

// A POST carrying the token in its credentials and its body (the address is the caller's).
ServicePtr TokenService(const std::string& url, const std::string& token, const ObserverPtr& observer)
{
    return ServicePtr(
        new hftp::detail::Service(url, "body " + token, observer, hftp::ProxyInfo(), "user", token, 0));
}

TEST(PeerCertificate, TrustedServersDeliverExactBytesAlsoAcrossRedirects)
{
    const std::string urls[] = {
        TlsServerUrl("trusted", "/bytes/300000"),
        TlsServerUrl("trusted", "/bytes/300000?mode=chunked&chunk=7000"),
        // Its revocation list cannot be fetched: revocation is checked on a best-effort basis.
        TlsServerUrl("revocationoffline", "/bytes/300000"),
        // Its revocation servers drop every packet: the check gives up on them within its bound
        // (a system waiting for each in turn would outlast the test's time limit).
        TlsServerUrl("revocationdropped", "/bytes/300000"),
        // Its revocation server takes the connection and never answers: the same bound holds.
        TlsServerUrl("revocationmute", "/bytes/300000"),
        ServerUrl(RedirectTo(TlsServerUrl("trusted", "/bytes/300000"))),
        TlsServerUrl("trusted", RedirectTo(TlsServerUrl("revocationoffline", "/bytes/300000"))),
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const ObserverPtr observer = NewObserver();
        Perform(PlainService(url, observer));
        EXPECT_TRUE(observer->body == PatternBody(300000));
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(hftp::Completed, events[0].code);
        EXPECT_EQ(200, events[0].http);
    }
}

// A refused server, or a plain HTTP server after an HTTPS hop, receives nothing of the request:
// neither its address nor its credentials nor its body.
TEST(PeerCertificate, RefusedServersReceiveNothingAndDeliverNothing)
{
    typedef std::function<std::string(const std::string& target)> Address;
    struct Case
    {
        Address url;
        // Redirects from trusted servers come first, and their header lines reach the observer.
        bool redirected;
        // What the observer hears beside AccessDenied: a refused certificate, or a redirect
        // from HTTPS to plain HTTP.
        CURLcode curl;
        // What is wrong, where the library's own check refused (under Windows).
        long problem;
    };
    const CURLcode refused = CURLE_PEER_FAILED_VERIFICATION;
    const CURLcode downgraded = CURLE_UNSUPPORTED_PROTOCOL;
    const auto tls = [](const std::string& kind, const std::string& host = "localhost") {
        return [=](const std::string& target) { return TlsServerUrl(kind, target, host); };
    };
    const auto http = [](const std::string& target) { return ServerUrl(target); };
    const auto via = [](Address first, Address next) {
        return [=](const std::string& target) { return first(RedirectTo(next(target))); };
    };
    const long untrusted = Untrusted, expired = Expired, name = NameMismatch;
    const Case cases[] = {
        {tls("selfsigned"), false, refused, untrusted},
        {tls("unknownroot"), false, refused, untrusted},
        {tls("expired"), false, refused, expired},
        {tls("othername"), false, refused, name},
        // The certificate names localhost, not the address.
        {tls("trusted", "127.0.0.1"), false, refused, name},
#ifdef _WIN32
        // libcurl's OpenSSL back end does not look at revocation lists.
        {tls("revoked"), false, refused, CRYPT_E_REVOKED},
#endif
        // Redirects lead to another server, which is checked in turn: from HTTP to HTTPS, and
        // from HTTPS to HTTPS on another port and to another name.
        {via(http, tls("selfsigned")), true, refused, untrusted},
        {via(tls("trusted"), tls("expired")), true, refused, expired},
        {via(tls("trusted"), tls("trusted", "127.0.0.1")), true, refused, name},
        // Once a hop went over HTTPS, plain HTTP is refused, also when HTTP came first.
        {via(tls("trusted"), http), true, downgraded, 0},
        {via(http, via(tls("trusted"), http)), true, downgraded, 0},
        {via(tls("trusted"), via(http, tls("trusted"))), true, downgraded, 0},
    };
    for (const Case& c : cases) {
        const std::string token = NewToken();
        const std::string url = c.url("/bytes/5000?t=" + token);
        SCOPED_TRACE(url);
        const ObserverPtr observer = NewObserver();
        // A server that redirects receives the credentials and the body; the target must not.
        Perform(c.redirected ? PlainService(url, observer) : TokenService(url, token, observer));
        EXPECT_EQ(0, TimesSeen(token));
        EXPECT_TRUE(observer->body.empty());
        EXPECT_EQ(c.redirected, !observer->headers.empty());
        for (const Recorded& header : observer->headers)
            EXPECT_EQ(302, header.http) << *header.header;
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(hftp::AccessDenied, events[0].code);
        EXPECT_EQ(c.curl, events[0].curl);
#ifdef _WIN32
        EXPECT_EQ(c.problem, events[0].osError);
#endif
    }
}

// The names and algorithms a certificate must have, beyond a chain to a trusted root; the
// certificates are made by scripts/test_certificates.py, one kind for each rule.
TEST(PeerCertificate, NameAndAlgorithmRules)
{
    struct Case
    {
        const char* kind;
        const char* host;
        bool accepted;
    };
    const Case cases[] = {
        {"trusted", "localhost", true},
        // The trailing dot of a fully qualified name is not part of the name.
        {"trusted", "localhost.", true},
        // Addresses match address entries only, names name entries only.
        {"ipsan", "127.0.0.1", true},
        {"ipsan", "localhost", false},
        {"ipwildcard", "127.0.0.1", false},
    // The host must be named in the subject alternative names, never in the common name alone.
#ifdef _WIN32
        // libcurl's OpenSSL back end falls back to the common name.
        {"nosan", "localhost", false},
        {"constrainedcn", "localhost", false},
#endif
        {"cnwildcard", "localhost", false},
        {"cnpartial", "localhost", false},
        {"cnwildcards", "a.b.test", false},
        // A wildcard is the whole left-most label, for one label, over at least two more.
        {"wildcard", "a.corvane.test", true},
        {"wildcard", "b.a.corvane.test", false},
        {"wildcard", "corvane.test", false},
        {"suffixwildcard", "a.test", false},
        {"partialwildcard", "localhost", false},
        // No MD5 or SHA-1 below the root; RSA keys of 2048 bits and more, EC keys of 256 and more.
        {"md5", "localhost", false},
        {"sha1", "localhost", false},
        {"viamd5ca", "localhost", false},
        {"viasha1ca", "localhost", false},
        {"rsa1024", "localhost", false},
        {"ec256", "localhost", true},
        // Every certificate of the chain that limits its use allows server authentication.
        {"clientauth", "localhost", false},
        {"viaclientca", "localhost", false},
        {"viaserverca", "localhost", true},
        // An intermediate's name constraints hold for the host.
        {"constrainedin", "a.corvane.test", true},
        {"constrainedout", "localhost", false},
    };
    for (const Case& c : cases) {
        const std::string token = NewToken();
        const std::string url = TlsServerUrl(c.kind, "/bytes/1000?t=" + token, c.host);
        SCOPED_TRACE(url);
        // Names under .test lead to the scenario server.
        const std::string port = url.substr(url.rfind(':') + 1, url.find('/', 8) - url.rfind(':') - 1);
        std::unique_ptr<curl_slist, void (*)(curl_slist*)> resolve(
            curl_slist_append(nullptr, (std::string(c.host) + ":" + port + ":127.0.0.1").c_str()),
            curl_slist_free_all);
        const ObserverPtr observer = NewObserver();
        ServicePtr service = PlainService(url, observer);
        curl_easy_setopt(static_cast<CURL*>(service->GetHandle()), CURLOPT_RESOLVE, resolve.get());
        Perform(std::move(service));
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        if (c.accepted) {
            EXPECT_EQ(hftp::Completed, events[0].code);
            EXPECT_TRUE(observer->body == PatternBody(1000));
            continue;
        }
        EXPECT_NE(hftp::Completed, events[0].code);
        EXPECT_TRUE(observer->body.empty());
        EXPECT_EQ(0, TimesSeen(token));
    }
}

// Through a proxy the server's certificate is checked against the server's name, and an HTTPS
// proxy's own certificate against the proxy's name. The proxy reaches names under corvane.test.
TEST(PeerCertificate, ThroughProxiesEachPeerIsCheckedAgainstItsOwnName)
{
    struct Case
    {
        std::string proxy;
        std::string url;
        bool accepted;
    };
    const std::string http = ProxyServerAddress("http");
    const std::string https = ProxyServerAddress("https", "localhost");
    // The proxy's certificate names localhost, not the address.
    const std::string misnamed = ProxyServerAddress("https", "127.0.0.1");
    const std::string target = "/bytes/1000";
    const Case cases[] = {
        {http, ServerUrl(target), true},
        {http, TlsServerUrl("trusted", target), true},
        {http, TlsServerUrl("wildcard", target, "a.corvane.test"), true},
        {http, TlsServerUrl("selfsigned", target), false},
        {https, ServerUrl(target), true},
        {https, TlsServerUrl("trusted", target), true},
        {https, TlsServerUrl("wildcard", target, "a.corvane.test"), true},
        {https, TlsServerUrl("othername", target), false},
        {misnamed, ServerUrl(target), false},
#ifndef _WIN32
        // Under wine nothing can check the proxy's certificate once a TLS session with the server
        // runs inside it; real Windows checks it in the handshake.
        {misnamed, TlsServerUrl("trusted", target), false},
#endif
    };
    for (const Case& c : cases) {
        const std::string token = NewToken();
        const std::string url = c.url + "?t=" + token;
        SCOPED_TRACE(c.proxy + " " + url);
        hftp::ProxyInfo proxy;
        proxy.type = c.proxy.compare(0, 6, "https:") == 0 ? CURLPROXY_HTTPS : CURLPROXY_HTTP;
        proxy.host = c.proxy.substr(c.proxy.find("//") + 2, c.proxy.rfind(':') - c.proxy.find("//") - 2);
        proxy.address = c.proxy;
        const ObserverPtr observer = NewObserver();
        Perform(ServicePtr(new hftp::detail::Service(url, observer, proxy, "", "", 0, {})));
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        if (c.accepted) {
            EXPECT_EQ(hftp::Completed, events[0].code);
            EXPECT_TRUE(observer->body == PatternBody(1000));
            continue;
        }
        EXPECT_EQ(hftp::AccessDenied, events[0].code);
        EXPECT_TRUE(observer->body.empty());
        EXPECT_EQ(0, TimesSeen(token));
    }
}

// An HTTPS proxy's own certificate, checked by a handshake of its own before a tunnel's request
// (which carries the proxy's credentials) could go to it; a plain proxy has none to check.
TEST(PeerCertificate, ProxyCertificateIsCheckedByAHandshakeOfItsOwn)
{
    struct Case
    {
        std::string address;
        hftp::ProxyCertificate verdict;
        long problem;
    };
    const std::string closed = "https://localhost:" + std::to_string(ClosedPort());
    const std::string selfSigned = ProxyServerAddress("untrusted-basic");
    const std::string untrusted = "https://localhost" + selfSigned.substr(selfSigned.rfind(':'));
    const Case cases[] = {
#ifdef _WIN32
        {ProxyServerAddress("https", "localhost"), hftp::ProxyCertificate::Trusted, 0},
#else
        // Natively the check's own handshake knows only the system's roots, not the test root
        // (it takes no CA file): the proxy's good certificate is refused as unknown there.
        {ProxyServerAddress("https", "localhost"), hftp::ProxyCertificate::Refused, 0},
#endif
        {ProxyServerAddress("http"), hftp::ProxyCertificate::NotTls, 0},
        {closed, hftp::ProxyCertificate::Unreachable, 0},
#ifdef _WIN32
        // Natively libcurl refuses them in the handshake, without saying why.
        {ProxyServerAddress("https", "127.0.0.1"), hftp::ProxyCertificate::Refused, CERT_E_CN_NO_MATCH},
        {untrusted, hftp::ProxyCertificate::Refused, CERT_E_UNTRUSTEDROOT},
#else
        {ProxyServerAddress("https", "127.0.0.1"), hftp::ProxyCertificate::Refused, 0},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        hftp::ProxyInfo proxy;
        proxy.type = c.address.compare(0, 6, "https:") == 0 ? CURLPROXY_HTTPS : CURLPROXY_HTTP;
        proxy.host =
            c.address.substr(c.address.find("//") + 2, c.address.rfind(':') - c.address.find("//") - 2);
        proxy.address = c.address;
        long problem = -1;
        EXPECT_EQ(c.verdict, hftp::CheckProxyCertificate(proxy, 10, problem));
        EXPECT_EQ(c.problem, problem);
    }
}

// The recording the test above relies on: a trusted server receives all three.
TEST(PeerCertificate, TrustedServersReceiveTheWholeRequest)
{
    const std::string token = NewToken();
    const ObserverPtr observer = NewObserver();
    Perform(TokenService(TlsServerUrl("trusted", "/echo?t=" + token), token, observer));
    EXPECT_EQ(1, TimesSeen(token));
    EXPECT_NE(std::string::npos, observer->body.find("POST /echo?t=" + token + " "));
    EXPECT_NE(std::string::npos, observer->body.find("Authorization: Basic "));
    EXPECT_NE(std::string::npos, observer->body.find("body " + token));
}

} // namespace
} // namespace test
} // namespace corvane
