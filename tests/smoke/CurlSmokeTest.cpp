/*
 * Checks libcurl itself against the test server with a bare easy handle, apart from the transfer
 * library: whole, chunked, closing and ranged bodies arrive byte for byte, a dropped connection
 * reports CURLE_PARTIAL_FILE with the bytes received so far, and a closed port is refused.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestServer.h"

namespace {

using corvane::test::PatternBody;
using corvane::test::ServerUrl;

struct Fetched
{
    CURLcode result = CURLE_OK;
    long status = 0;
    std::string body;
};

size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
    // Returning anything other than size * count makes libcurl stop the transfer with a write
    // error.
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

Fetched Fetch(const std::string& url, const char* range)
{
    Fetched fetched;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // An empty proxy string keeps libcurl from using any proxy, including one set in the
    // environment, so requests reach the local server directly.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &fetched.body);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024L);
    // A null range sends no Range header.
    curl_easy_setopt(easy, CURLOPT_RANGE, range);
    fetched.result = curl_easy_perform(easy);
    // Read even when perform failed; status stays 0 if no response arrived.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &fetched.status);
    curl_easy_cleanup(easy);
    return fetched;
}

class CurlSmoke : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(CURLE_OK, curl_global_init(CURL_GLOBAL_ALL)); }
    static void TearDownTestSuite() { curl_global_cleanup(); }
};

struct Case
{
    const char* path;
    const char* range;
    long status;
    std::size_t size;
    std::uint64_t offset;
};

TEST_F(CurlSmoke, FetchesScenarioBodiesByteForByte)
{
    // The /norange case asks for a range yet expects 200 with all 5000 bytes from offset 0; the
    // open range "999000-" expects the last 1000 bytes of a 1000000-byte body.
    const Case cases[] = {
        {"/bytes/100000", nullptr, 200, 100000, 0},
        {"/bytes/300000?mode=chunked", nullptr, 200, 300000, 0},
        {"/bytes/70000?mode=close", nullptr, 200, 70000, 0},
        {"/range/1000000", "250000-250999", 206, 1000, 250000},
        {"/range/1000000", "999000-", 206, 1000, 999000},
        {"/norange/5000", "100-199", 200, 5000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " range " + (c.range ? c.range : "none"));
        const Fetched fetched = Fetch(ServerUrl(c.path), c.range);
        EXPECT_EQ(CURLE_OK, fetched.result) << curl_easy_strerror(fetched.result);
        EXPECT_EQ(c.status, fetched.status);
        EXPECT_TRUE(fetched.body == PatternBody(c.size, c.offset))
            << "body of " << fetched.body.size() << " bytes";
    }
}

TEST_F(CurlSmoke, ReportsDroppedConnectionAsPartialFile)
{
    const Fetched fetched = Fetch(ServerUrl("/drop/10000/4000"), nullptr);
    EXPECT_EQ(CURLE_PARTIAL_FILE, fetched.result) << curl_easy_strerror(fetched.result);
    EXPECT_TRUE(fetched.body == PatternBody(4000));
}

TEST_F(CurlSmoke, ConnectionToClosedPortIsRefused)
{
    const Fetched fetched = Fetch(corvane::test::ClosedPortUrl("/bytes/1"), nullptr);
    EXPECT_EQ(CURLE_COULDNT_CONNECT, fetched.result) << curl_easy_strerror(fetched.result);
}

} // namespace
