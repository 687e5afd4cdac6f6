// A command's downloads run to one result against the scenario server: all complete, the first
// that does not ends the session and is named, a cancel before the start runs nothing.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

class DownloadSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t buffer[MAX_PATH];
        GetTempPathW(MAX_PATH, buffer);
        directory = std::wstring(buffer) + L"corvane-session-" + NumberText(GetCurrentProcessId());
        CreateDirectoryW(directory.c_str(), nullptr);
    }
    void TearDown() override
    {
        for (const wchar_t* name : {L"\\a.bin", L"\\a.bin.corvane-part", L"\\b.bin", L"\\b.bin.corvane-part"})
            DeleteFileW((directory + name).c_str());
        RemoveDirectoryW(directory.c_str());
    }

    DownloadRequest Request(const std::string& path, const wchar_t* name) const
    {
        return DownloadRequest{Wide(corvane::test::ServerUrl(path)), directory + name, {}};
    }

    static std::string Contents(const std::wstring& path)
    {
        std::ifstream file(path.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    static bool Exists(const std::wstring& path)
    {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    static SessionResult Run(DownloadSession& session)
    {
        EXPECT_TRUE(session.Start());
        while (!session.WaitForEnd(250)) {
        }
        return session.GetResult();
    }

    std::wstring directory;
};

// The session ended with the 404 of `url`: a failure, neither a completion nor a cancel.
void ExpectEndedBy404(const SessionResult& result, const std::wstring& url)
{
    EXPECT_FALSE(result.end.completed);
    EXPECT_FALSE(result.end.cancelled);
    EXPECT_EQ(404, result.end.outcome.httpCode);
    EXPECT_EQ(url, result.failedUrl);
}

TEST_F(DownloadSessionTest, EveryDownloadCompletes)
{
    const std::vector<DownloadRequest> requests = {Request("/bytes/3000", L"\\a.bin"),
                                                   Request("/bytes/0", L"\\b.bin")};
    DownloadSession session(requests, CommandDefaults());
    const SessionResult result = Run(session);

    EXPECT_TRUE(result.end.completed);
    EXPECT_TRUE(result.failedUrl.empty());
    EXPECT_EQ(corvane::test::PatternBody(3000), Contents(requests[0].path));
    EXPECT_TRUE(Exists(requests[1].path));
    EXPECT_EQ("", Contents(requests[1].path));
}

// A second start runs nothing again: the first run's download completes whole.
TEST_F(DownloadSessionTest, ASecondStartRunsNothingAgain)
{
    const std::vector<DownloadRequest> requests = {Request("/slow/20000/40000", L"\\a.bin")};
    DownloadSession session(requests, CommandDefaults());
    ASSERT_TRUE(session.Start());
    EXPECT_TRUE(session.Start());
    const SessionResult result = Run(session);

    EXPECT_TRUE(result.end.completed);
    EXPECT_EQ(corvane::test::PatternBody(20000), Contents(requests[0].path));
}

// One after the other, the first failure ends the session: it is named, what came before stays,
// nothing follows.
TEST_F(DownloadSessionTest, TheFirstFailureEndsItAndIsNamed)
{
    const std::vector<DownloadRequest> requests = {Request("/bytes/100", L"\\a.bin"),
                                                   Request("/status/404", L"\\b.bin")};
    DownloadOptions options = CommandDefaults();
    options.parallel = 1;
    DownloadSession session(requests, options);
    const SessionResult result = Run(session);

    ExpectEndedBy404(result, requests[1].url);
    EXPECT_EQ(corvane::test::PatternBody(100), Contents(requests[0].path));
    EXPECT_FALSE(Exists(requests[1].path));
    EXPECT_FALSE(Exists(requests[1].path + L".corvane-part"));
}

// Side by side, a failure stops the download under way beside it: that one leaves no file and no
// part file, and the failure, not the stop it caused, is the result.
TEST_F(DownloadSessionTest, AFailureStopsTheDownloadBesideIt)
{
    const std::vector<DownloadRequest> requests = {Request("/slow/30000000/1000000", L"\\a.bin"),
                                                   Request("/late/10?ms=300&status=404", L"\\b.bin")};
    DownloadOptions options = CommandDefaults();
    options.parallel = 2;
    DownloadSession session(requests, options);
    const SessionResult result = Run(session);

    ExpectEndedBy404(result, requests[1].url);
    for (const std::wstring name : {L"\\a.bin", L"\\a.bin.corvane-part", L"\\b.bin"})
        EXPECT_FALSE(Exists(directory + name)) << std::string(name.begin(), name.end());
    const SessionProgress progress = session.GetProgress();
    EXPECT_EQ(0u, progress.filesDone);
    EXPECT_EQ(2u, progress.count);
}

TEST_F(DownloadSessionTest, ACancelBeforeTheStartRunsNothing)
{
    const std::vector<DownloadRequest> requests = {Request("/bytes/100", L"\\a.bin")};
    DownloadSession session(requests, CommandDefaults());
    session.Cancel();
    const SessionResult result = Run(session);

    EXPECT_FALSE(result.end.completed);
    EXPECT_TRUE(result.end.cancelled);
    EXPECT_TRUE(result.failedUrl.empty());
    EXPECT_FALSE(Exists(requests[0].path));
}

} // namespace
