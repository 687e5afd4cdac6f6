// HTTPS servers are trusted only with a certificate of a trusted root for the host being fetched.
// On Windows the test root is trusted in the wine prefix; natively libcurl is pointed at it.
#include "hftp/EventCode.h"
#include "tests/hftp/EngineTest.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace corvane {
namespace test {
namespace {

// The form of an address that a redirect's query carries.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (const unsigned char c : text)
    {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
        {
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
#endif
    PerformAndDestroy(std::move(service));
}

TEST(PeerCertificate, TrustedServersDeliverExactBytesAlsoAcrossRedirects)
{
    const std::string trusted = TlsServerUrl("trusted", "/bytes/5000");
    const std::string urls[] = {
        TlsServerUrl("trusted", "/bytes/300000"),
        TlsServerUrl("trusted", "/bytes/300000?mode=chunked&chunk=7000"),
        // Its revocation list cannot be fetched: revocation is checked on a best-effort basis.
        TlsServerUrl("revocationoffline", "/bytes/300000"),
        ServerUrl(RedirectTo(TlsServerUrl("trusted", RedirectTo(ServerUrl("/bytes/300000"))))),
        TlsServerUrl("trusted", RedirectTo(TlsServerUrl("revocationoffline", "/bytes/300000"))),
    };
    for (const std::string& url : urls)
    {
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

TEST(PeerCertificate, RefusedServersDeliverNothingOfTheirResponse)
{
    struct Case
    {
        std::string url;
        // Redirects from trusted servers come first, and their header lines reach the observer.
        bool redirected;
    };
    const std::string target = "/bytes/5000";
    const std::string trustedHead = TlsServerUrl("trusted", "/redirect/0");
    const Case cases[] = {
        {TlsServerUrl("selfsigned", target), false},
        {TlsServerUrl("unknownroot", target), false},
        {TlsServerUrl("expired", target), false},
        {TlsServerUrl("othername", target), false},
        // The certificate names localhost, not the address.
        {TlsServerUrl("trusted", target, "127.0.0.1"), false},
#ifdef _WIN32
        // libcurl's OpenSSL back end does not look at revocation lists.
        {TlsServerUrl("revoked", target), false},
#endif
        // Redirects lead to another server, which is checked in turn: from HTTP to HTTPS, from
        // HTTPS to HTTPS on another port and to another name, and back from HTTP to HTTPS.
        {ServerUrl(RedirectTo(TlsServerUrl("selfsigned", target))), true},
        {TlsServerUrl("trusted", RedirectTo(TlsServerUrl("expired", target))), true},
        {TlsServerUrl("trusted", RedirectTo(TlsServerUrl("trusted", target, "127.0.0.1"))), true},
        {TlsServerUrl("trusted", RedirectTo(ServerUrl(RedirectTo(TlsServerUrl("othername", target))))), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        const ObserverPtr observer = NewObserver();
        Perform(PlainService(c.url, observer));
        EXPECT_TRUE(observer->body.empty());
        EXPECT_EQ(c.redirected, !observer->headers.empty());
        for (const Recorded& header : observer->headers)
            EXPECT_EQ(302, header.http) << *header.header;
        const std::vector<Recorded> events = observer->Events();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(hftp::AccessDenied, events[0].code);
        EXPECT_EQ(CURLE_PEER_FAILED_VERIFICATION, events[0].curl);
    }
}

} // namespace
} // namespace test
} // namespace corvane
