// What the transfer library is given for a /PROXY address.
#include <string>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "plugin/proxy/ProxyAddress.h"
#include "plugin/proxy/ProxyList.h"

using namespace corvane;

namespace {

// Credentials in the address are taken out of it, decoded, for any method the proxy asks for;
// without them an HTTP proxy may ask for the logged-on user's.
TEST(ProxyAddressTest, Settings)
{
    hftp::ProxyInfo info;
    ASSERT_TRUE(ReadProxyAddress(L"http://us%65r:p%40ss:w@proxy:3128/", info));
    EXPECT_EQ("proxy", info.host);
    EXPECT_EQ("http://proxy:3128/", info.address);
    EXPECT_EQ("user:p@ss:w", info.credentials);
    EXPECT_EQ(static_cast<unsigned long>(CURLAUTH_ANY), info.authMethods);

    ASSERT_TRUE(ReadProxyAddress(L"http://user@proxy", info));
    EXPECT_EQ("user:", info.credentials);

    ASSERT_TRUE(ReadProxyAddress(L"proxy:3128", info));
    EXPECT_EQ(CURLPROXY_HTTP, info.type);
    EXPECT_EQ("http://proxy:3128", info.address);
    EXPECT_EQ(":", info.credentials);
    EXPECT_EQ(static_cast<unsigned long>(CURLAUTH_NTLM | CURLAUTH_NEGOTIATE), info.authMethods);

    ASSERT_TRUE(ReadProxyAddress(L"HTTPS://proxy:443", info));
    EXPECT_EQ(CURLPROXY_HTTPS, info.type);

    ASSERT_TRUE(ReadProxyAddress(L"socks5://proxy:1080", info));
    EXPECT_EQ(CURLPROXY_SOCKS5, info.type);
    EXPECT_EQ("", info.credentials);
    EXPECT_EQ(0ul, info.authMethods);

    for (const wchar_t* refused :
         {L"ftp://proxy:21", L"http://", L"", L"http://u:p@:8080", L"http://a%3Ab:p@proxy"}) {
        hftp::ProxyInfo untouched;
        EXPECT_FALSE(ReadProxyAddress(refused, untouched)) << refused;
        EXPECT_EQ("", untouched.host);
    }
}

} // namespace
