// Reading the user's proxy settings: which proxy a list names for a scheme, and which hosts its
// bypass list sends direct.
#include <string>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "plugin/proxy/ProxyList.h"

using namespace corvane;

namespace {

TEST(ProxyListTest, PicksTheSchemesProxy)
{
    const struct
    {
        const wchar_t* list;
        const wchar_t* scheme;
        const wchar_t* proxy;
    } cases[] = {
        {L"proxy:3128", L"https", L"http://proxy:3128"},
        {L"http=h:1;https=s:2", L"http", L"http://h:1"},
        {L"http=h:1;https=s:2", L"https", L"http://s:2"},
        {L"HTTPS=s:2 every:3", L"https", L"http://s:2"},
        {L"every:3; https=s:2", L"https", L"http://s:2"},
        {L"http=h:1;every:3", L"https", L"http://every:3"},
        {L"http=h:1;socks=k:4", L"https", L"socks4a://k:4"},
        {L"http=h:1;ftp=f:5", L"https", L""},
        {L"https=http://s:2", L"https", L"http://s:2"},
        {L"", L"http", L""},
        {L" ; ;", L"http", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.proxy, PickProxy(c.list, c.scheme)) << c.list << " " << c.scheme;
}

TEST(ProxyListTest, Bypass)
{
    const struct
    {
        const wchar_t* list;
        const wchar_t* host;
        bool bypassed;
    } cases[] = {
        {L"<local>", L"intranet", true},
        {L"<local>", L"intranet.example", false},
        {L"<LOCAL>", L"::1", false},
        {L"*.example.org;10.*", L"Files.Example.org", true},
        {L"*.example.org;10.*", L"example.org", false},
        {L"*.example.org, 10.*", L"10.1.2.3", true},
        {L"*.example.org 10.*", L"110.1.2.3", false},
        {L"http://*.corp", L"a.corp", true},
        {L"a*b*c", L"aXbYbZc", true},
        {L"a*b*c", L"aXbYcZ", false},
        {L"127.0.0.1", L"127.0.0.1", true},
        {L"", L"anything", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bypassed, Bypasses(c.list, c.host)) << c.list << " " << c.host;
}

TEST(ProxyListTest, AddressParts)
{
    const struct
    {
        const wchar_t* address;
        const wchar_t* scheme;
        const wchar_t* host;
    } cases[] = {
        {L"HTTPS://u:p@Host.example:8443/path?q#f", L"https", L"Host.example"},
        {L"proxy:3128", L"http", L"proxy"},
        {L"http://[::1]:8080/", L"http", L"::1"},
        {L"http://u:p@w@host/", L"http", L"host"},
        {L"socks5://:1080", L"socks5", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.scheme, AddressScheme(c.address)) << c.address;
        EXPECT_EQ(c.host, AddressHost(c.address)) << c.address;
    }
}

} // namespace
