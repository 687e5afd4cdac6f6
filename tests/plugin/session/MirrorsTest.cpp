// A pair's mirrors against the scenario server: the address in use is the one shown, the file
// comes whole from the mirror that served it, and when every address fails the last one is
// named.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "plugin/session/DownloadSession.h"
#include "plugin/text/Text.h"
#include "tests/support/TestServer.h"

using namespace corvane;

namespace {

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::wstring Server(const std::string& path)
{
    return Wide(corvane::test::ServerUrl(path));
}

std::wstring TempFile(const wchar_t* name)
{
    wchar_t buffer[MAX_PATH];
    GetTempPathW(MAX_PATH, buffer);
    return std::wstring(buffer) + L"corvane-mirrors-" + NumberText(GetCurrentProcessId()) + name;
}

std::string Contents(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

SessionResult WaitToEnd(DownloadSession& session)
{
    while (!session.WaitForEnd(250)) {
    }
    return session.GetResult();
}

SessionResult RunToEnd(DownloadSession& session)
{
    EXPECT_TRUE(session.Start());
    return WaitToEnd(session);
}

size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// Ends the slow pace of /slow/...?until=ID; with a transfer of its own, since a session's end
// ends the transfer library's objects that the session under test still uses.
void Release(const std::string& id)
{
    CURL* easy = curl_easy_init();
    ASSERT_TRUE(easy);
    const std::string url = corvane::test::ServerUrl("/release/" + id);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    EXPECT_EQ(CURLE_OK, curl_easy_perform(easy));
    curl_easy_cleanup(easy);
}

// A refused first address: the mirror serves the file, and is the address shown while it does.
TEST(MirrorsTest, TheMirrorInUseIsShownAndServesTheFile)
{
    const std::string id = "mirror-shown-" + std::to_string(GetCurrentProcessId());
    const std::wstring mirror = Server("/slow/20000/2000?until=" + id);
    const std::vector<DownloadRequest> requests = {
        DownloadRequest{Wide(corvane::test::ClosedPortUrl("/f.bin")), TempFile(L"shown.bin"), {mirror}}};
    DownloadSession session(requests, CommandDefaults());
    ASSERT_TRUE(session.Start());
    while (session.GetProgress().url != mirror && !session.WaitForEnd(10)) {
    }
    EXPECT_EQ(mirror, session.GetProgress().url);
    Release(id);
    const SessionResult result = WaitToEnd(session);

    EXPECT_TRUE(result.end.completed);
    EXPECT_EQ(corvane::test::PatternBody(20000), Contents(requests[0].path));
    DeleteFileW(requests[0].path.c_str());
}

TEST(MirrorsTest, WhenAllFailTheLastIsNamed)
{
    const std::vector<DownloadRequest> requests = {
        DownloadRequest{Server("/status/503"),
                        TempFile(L"failed.bin"),
                        {Wide(corvane::test::ClosedPortUrl("/f.bin")), Server("/status/404")}}};
    DownloadSession session(requests, CommandDefaults());
    const SessionResult result = RunToEnd(session);

    EXPECT_FALSE(result.end.completed);
    EXPECT_EQ(404, result.end.outcome.httpCode);
    EXPECT_EQ(requests[0].mirrors[1], result.end.url);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(requests[0].path.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((requests[0].path + L".corvane-part").c_str()));
}

} // namespace
