// Which proxy a download's options choose: none when told to go direct, whatever the script's
// address says; the script's address when it gave one.
#include <string>

#include <gtest/gtest.h>

#include "plugin/proxy/ProxyChoice.h"

using namespace corvane;

namespace {

TEST(ProxyChoiceTest, DirectOrTheScriptsProxy)
{
    const std::wstring url = L"http://example.org/file.bin";
    const std::wstring given = L"http://user:secret@proxy.example:3128";

    EXPECT_EQ("", ChooseProxy(url, ProxyUse::Direct, given).host);

    const hftp::ProxyInfo proxy = ChooseProxy(url, ProxyUse::Given, given);
    EXPECT_EQ("proxy.example", proxy.host);
    EXPECT_EQ("http://proxy.example:3128", proxy.address);
    EXPECT_EQ("user:secret", proxy.credentials);

    EXPECT_EQ("", ChooseProxy(url, ProxyUse::Given, L"").host) << "an empty address is no proxy";
}

} // namespace
