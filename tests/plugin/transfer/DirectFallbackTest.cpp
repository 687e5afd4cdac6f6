// A proxy from the user's settings that cannot be reached does not stop a download: it goes on
// without the proxy. A proxy the script named is not left out that way.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "hftp/TearDownProcessObjects.h"
#include "plugin/proxy/ProxyAddress.h"
#include "plugin/text/Text.h"
#include "plugin/transfer/DownloadObserver.h"
#include "plugin/transfer/Transfer.h"
#include "tests/support/TestServer.h"

using namespace corvane;

namespace {

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

class DirectFallbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t buffer[MAX_PATH];
        GetTempPathW(MAX_PATH, buffer);
        path = std::wstring(buffer) + L"corvane-fallback-" + NumberText(GetCurrentProcessId()) + L".bin";
    }
    void TearDown() override
    {
        DeleteFileW(path.c_str());
        hftp::TearDownProcessObjects();
    }

    DownloadEnd Fetch(ProxyUse use)
    {
        const std::wstring closedProxy = L"http://127.0.0.1:" + NumberText(corvane::test::ClosedPort());
        hftp::ProxyInfo proxy;
        EXPECT_TRUE(ReadProxyAddress(closedProxy, proxy));
        DownloadOptions options = CommandDefaults();
        options.proxyUse = use;
        options.proxy = closedProxy;
        return Transfer(Wide(corvane::test::ServerUrl("/bytes/2000")),
                        boost::make_shared<DownloadObserver>(path, nullptr), options, proxy);
    }

    std::string Contents() const
    {
        std::ifstream file(path.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::wstring path;
};

TEST_F(DirectFallbackTest, TheSystemsUnreachableProxyIsLeftOut)
{
    const DownloadEnd end = Fetch(ProxyUse::System);
    EXPECT_TRUE(end.completed);
    EXPECT_FALSE(end.viaProxy);
    EXPECT_EQ(corvane::test::PatternBody(2000), Contents());
}

TEST_F(DirectFallbackTest, TheScriptsProxyIsNot)
{
    const DownloadEnd end = Fetch(ProxyUse::Given);
    EXPECT_FALSE(end.completed);
    EXPECT_TRUE(end.viaProxy);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
