// Which endings of an attempt are tried again, and where an answer's body goes in the part file,
// fed with the transfer's real event records.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hftp/DataChunk.h"
#include "hftp/EventCode.h"
#include "plugin/nsis/DownloadReason.h"
#include "plugin/transfer/ResumingDownload.h"

using namespace corvane;

namespace {

TEST(ResumeReasonTest, RetriedEndingsAndTheirWords)
{
    const auto ending = [](int event, int http, boost::optional<CURLcode> curl) {
        DownloadEnd end;
        end.outcome.eventCode = event;
        end.outcome.httpCode = http;
        end.outcome.curlCode = curl;
        return end;
    };
    EXPECT_TRUE(IsRetryable(ending(hftp::TransferBroken, 200, CURLE_PARTIAL_FILE)));
    EXPECT_TRUE(IsRetryable(ending(hftp::TransferBroken, 206, CURLE_OPERATION_TIMEDOUT)));
    EXPECT_TRUE(IsRetryable(ending(hftp::ConnectionFailed, 0, CURLE_COULDNT_CONNECT)));
    EXPECT_TRUE(IsRetryable(ending(hftp::TransferBroken, 200, boost::none)));
    EXPECT_FALSE(IsRetryable(ending(hftp::NotFound, 404, boost::none)));
    EXPECT_FALSE(IsRetryable(ending(hftp::OtherError, 503, boost::none)));
    // An error answer whose body broke off is still the server's answer.
    EXPECT_FALSE(IsRetryable(ending(hftp::TransferBroken, 400, CURLE_PARTIAL_FILE)));
    EXPECT_FALSE(IsRetryable(ending(hftp::TransferBroken, 404, CURLE_RECV_ERROR)));
    EXPECT_FALSE(IsRetryable(ending(hftp::AccessDenied, 0, CURLE_PEER_FAILED_VERIFICATION)));
    EXPECT_FALSE(IsRetryable(ending(hftp::ConnectionFailed, 0, CURLE_COULDNT_RESOLVE_HOST)));
    DownloadEnd cancelled = ending(hftp::Cancelled, 200, CURLE_PARTIAL_FILE);
    cancelled.cancelled = true;
    EXPECT_FALSE(IsRetryable(cancelled));

    DownloadEnd full = ending(hftp::DataReceived, 200, boost::none);
    full.outcome.writeFailed = true;
    EXPECT_FALSE(IsRetryable(full));
    EXPECT_EQ(L"Cannot write file", DescribeDownloadEnd(full));
    full.outcome.diskFull = true;
    EXPECT_EQ(L"Disk full", DescribeDownloadEnd(full));
    DownloadEnd mismatch = ending(hftp::Completed, 200, CURLE_OK);
    mismatch.outcome.checksumMismatch = true;
    EXPECT_EQ(L"Checksum mismatch", DescribeDownloadEnd(mismatch));
}

// Which endings at one address go on at the next.
TEST(ResumeReasonTest, EndingsThatGoOnAtAMirror)
{
    const auto ending = [](int http, boost::optional<CURLcode> curl) {
        DownloadEnd end;
        end.outcome.eventCode = http ? hftp::OtherError : hftp::ConnectionFailed;
        end.outcome.httpCode = http;
        end.outcome.curlCode = curl;
        return end;
    };
    DownloadOptions post = CommandDefaults();
    post.post = true;
    const struct
    {
        const char* name;
        DownloadEnd end;
        bool moves;
        bool postMoves;
    } cases[] = {
        {"refused", ending(0, CURLE_COULDNT_CONNECT), true, true},
        {"no host", ending(0, CURLE_COULDNT_RESOLVE_HOST), true, true},
        {"timed out", ending(0, CURLE_OPERATION_TIMEDOUT), true, false},
        {"broken", ending(200, CURLE_PARTIAL_FILE), true, false},
        {"503", ending(503, boost::none), true, false},
        {"500", ending(500, boost::none), true, false},
        {"404", ending(404, boost::none), true, false},
        {"403", ending(403, boost::none), false, false},
        {"certificate", ending(0, CURLE_PEER_FAILED_VERIFICATION), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.moves, MayMoveOn(c.end, CommandDefaults()));
        EXPECT_EQ(c.postMoves, MayMoveOn(c.end, post));
        DownloadEnd stopped = c.end;
        stopped.cancelled = true;
        EXPECT_FALSE(MayMoveOn(stopped, CommandDefaults()));
    }
    DownloadEnd mismatch = ending(200, CURLE_OK);
    mismatch.outcome.checksumMismatch = true;
    EXPECT_FALSE(MayMoveOn(mismatch, CommandDefaults()));
}

// A head as the transfer reports it: each line with the status of the answer it belongs to.
bool Head(ResumingDownload& download, int status, std::vector<std::string> lines)
{
    lines.push_back("\r\n");
    bool taken = true;
    for (const std::string& line : lines) {
        hftp::DataChunk chunk(nullptr, 0, hftp::DataReceived, 0, line, boost::none, status);
        taken = download.OnHeader(&chunk);
    }
    return taken;
}

bool Body(ResumingDownload& download, const std::string& bytes, std::int64_t total)
{
    hftp::DataChunk chunk(bytes.data(), static_cast<std::uint32_t>(bytes.size()), hftp::DataReceived, total,
                          boost::none, boost::none, 200);
    return download.OnEvent(&chunk, &chunk);
}

// The part file holds the first 4 bytes of a body of 8 from an answer with a validator; then
// comes the next answer. Only one that starts where the file ends may add to it, a whole body
// starts it again, and no body may make the file longer than its answer announced.
TEST(ResumingDownloadTest, AnAnswerTakesItsPlaceInThePartFile)
{
    const struct
    {
        const char* name;
        int status;
        std::vector<std::string> head;
        std::vector<std::string> blocks;
        std::int64_t total;
        bool taken;
        std::uint64_t size;
        bool completes;
    } cases[] = {
        {"206 from 4", 206, {"Content-Range: bytes 4-7/8\r\n"}, {"ef", "gh"}, 8, true, 8, true},
        {"206 from 2", 206, {"Content-Range: bytes 2-7/8\r\n"}, {}, 8, false, 0, false},
        {"206 from 6", 206, {"Content-Range: bytes 6-7/8\r\n"}, {}, 8, false, 0, false},
        {"200", 200, {"Content-Length: 8\r\n"}, {"abcdefgh"}, 8, true, 8, true},
        {"206 past its total", 206, {"Content-Range: bytes 4-9/8\r\n"}, {"efgh", "ij"}, 8, true, 8, false},
        {"200 past its length", 200, {"Content-Length: 8\r\n"}, {"abcdefgh", "i"}, 8, true, 8, false},
        {"206 to a file longer than its total",
         206,
         {"Content-Range: bytes 4-7/3\r\n"},
         {"e"},
         3,
         true,
         4,
         false},
    };
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const DownloadRequest request{L"http://127.0.0.1/",
                                  std::wstring(folder) + L"corvane-resume-test-" +
                                      std::to_wstring(GetCurrentProcessId()) + L".bin",
                                  {}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResumingDownload download(request, CommandDefaults());
        ASSERT_TRUE(Head(download, 200, {"HTTP/1.1 200 OK\r\n", "ETag: \"v\"\r\n", "Content-Length: 8\r\n"}));
        ASSERT_TRUE(Body(download, "abcd", 8));

        std::vector<std::string> head = c.head;
        head.insert(head.begin(), "HTTP/1.1 " + std::to_string(c.status) + " Answer\r\n");
        // A refusal stops the transfer: no event follows it.
        bool going = Head(download, c.status, head);
        EXPECT_EQ(c.taken, going);
        for (const std::string& block : c.blocks)
            going = going && Body(download, block, c.total);
        if (going) {
            hftp::DataChunk end(nullptr, 0, hftp::Completed, c.total, boost::none, CURLE_OK, c.status);
            download.OnEvent(&end, &end);
        }
        EXPECT_EQ(c.size, download.GetReceived());
        EXPECT_EQ(c.completes, download.IsCompleted());
        EXPECT_EQ(!c.completes, download.IsFailed());
        // A refused answer is a broken attempt: the next one asks again.
        DownloadEnd end;
        end.outcome = download.GetOutcome();
        EXPECT_EQ(!c.completes, IsRetryable(end));
    }
}

} // namespace
