// The pieces of a command's resumable download that run without a server: reading the answer's
// head, the options that check the body, which endings are tried again, and the part file.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hftp/EventCode.h"
#include "plugin/DownloadCommand.h"
#include "plugin/DownloadReason.h"
#include "plugin/PartFile.h"
#include "plugin/ResponseHead.h"
#include "plugin/ResumingDownload.h"

namespace {

TEST(ResponseHeadTest, RangeStartsUpToSixtyThreeBits)
{
    const struct
    {
        const char* value;
        std::int64_t start;
    } cases[] = {
        {"bytes 0-99/100", 0},
        {"bytes 4294967296-5368709119/5368709120", 4294967296LL},
        {"bytes  9223372036854775806-9223372036854775806/*", 9223372036854775806LL},
        {"bytes 9223372036854775808-9223372036854775809/*", -1},
        {"bytes */100", -1},
        {"bytes 12/100", -1},
        {"items 0-9/10", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.start, ReadRangeStart(c.value)) << c.value;
}

// Each status line starts a new answer and drops what the previous one set, so after the 302 only
// the 206's fields count. Field names match in any case, and a blank line ends the head.
TEST(ResponseHeadTest, ValidatorOfTheLastAnswer)
{
    ResponseHead head;
    for (const char* line : {"HTTP/1.1 302 Found\r\n", "ETag: \"redirect\"\r\n", "\r\n", "HTTP/1.1 206 Partial\r\n",
                             "etag:  W/\"weak\" \r\n", "LAST-MODIFIED: Wed, 01 Dec 2021 10:00:00 GMT\r\n",
                             "Content-Range: bytes 5000000000-5000000009/5000000010\r\n"})
        head.Read(line);
    // A blank line also followed the 302, but the 206's status line opened the head again.
    EXPECT_FALSE(head.IsComplete());
    head.Read("\r\n");
    EXPECT_TRUE(head.IsComplete());
    EXPECT_EQ(5000000000LL, head.RangeStart());
    // A weak ETag cannot ask for a range; the date can.
    EXPECT_EQ("Wed, 01 Dec 2021 10:00:00 GMT", head.Validator());
    // A status line with no blank line before it still replaces the answer: the new answer's
    // strong ETag becomes the validator, and the old Content-Range is gone.
    head.Read("HTTP/1.1 200 OK\r\n");
    head.Read("ETag: \"v1\"\r\n");
    EXPECT_EQ("\"v1\"", head.Validator());
    EXPECT_EQ(-1, head.RangeStart());
}

// Option names match in any case, and so do the digest's hex digits; 32 digits make 16 bytes, with
// "EE" as byte 14.
TEST(ResumeOptionsTest, DigestsAndRetries)
{
    DownloadCommand command;
    ASSERT_EQ(L"", ParseDownloadCommand({L"/retries", L"7", L"/Md5", L"00112233445566778899AABBccddEEFF", L"/TIMEOUT",
                                         L"5", L"http://a/", L"C:\\f", L"/END"},
                                        command));
    EXPECT_EQ(7u, command.options.retries);
    EXPECT_EQ(5, command.options.stallSeconds);
    EXPECT_EQ(L"MD5", command.options.digestAlgorithm);
    ASSERT_EQ(16u, command.options.digest.size());
    EXPECT_EQ(0x00, command.options.digest[0]);
    EXPECT_EQ(0xEE, command.options.digest[14]);
    EXPECT_EQ(0xFF, command.options.digest[15]);
    EXPECT_EQ(3u, DownloadCommand().options.retries);
    // What HTTPDownload uses: no retries, nothing checked.
    EXPECT_EQ(0u, DownloadOptions().retries);
    EXPECT_TRUE(DownloadOptions().digestAlgorithm.empty());

    // Each digest option needs exactly its algorithm's length in hex (64, 40 or 32 digits), and a
    // right length with a non-hex digit is also refused; retries are refused below 0 and above
    // 1000.
    const struct
    {
        std::vector<std::wstring> items;
        const wchar_t* reason;
    } refused[] = {
        {{L"/SHA256", L"abcd"}, L"Bad arguments: /SHA256 needs 64 hex digits"},
        {{L"/SHA1", std::wstring(39, L'a')}, L"Bad arguments: /SHA1 needs 40 hex digits"},
        {{L"/MD5", L"0011223344556677889900aabbccddxx"}, L"Bad arguments: /MD5 needs 32 hex digits"},
        {{L"/RETRIES", L"-1"}, L"Bad arguments: /RETRIES needs a number up to 1000"},
        {{L"/RETRIES", L"1001"}, L"Bad arguments: /RETRIES needs a number up to 1000"},
        {{L"/TIMEOUT", L"0"}, L"Bad arguments: /TIMEOUT needs seconds, 1 to 86400"},
    };
    for (const auto& c : refused) {
        std::vector<std::wstring> items = c.items;
        // A valid pair and /END are appended, so the option is the only fault left in each case.
        items.insert(items.end(), {L"http://a/", L"C:\\f", L"/END"});
        DownloadCommand refusedCommand;
        EXPECT_EQ(c.reason, ParseDownloadCommand(items, refusedCommand)) << c.items[0];
    }
}

// The curl code outweighs the event: a ConnectionFailed end whose host was not found is not
// retried, while a broken transfer is retried even with no curl code. HTTP errors and certificate
// refusals are not retried, and neither is the cancelled end, although its codes are those of a
// broken transfer.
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
    EXPECT_FALSE(IsRetryable(ending(hftp::AccessDenied, 0, CURLE_PEER_FAILED_VERIFICATION)));
    EXPECT_FALSE(IsRetryable(ending(hftp::ConnectionFailed, 0, CURLE_COULDNT_RESOLVE_HOST)));
    DownloadEnd cancelled = ending(hftp::Cancelled, 200, CURLE_PARTIAL_FILE);
    cancelled.cancelled = true;
    EXPECT_FALSE(IsRetryable(cancelled));

    // A failed write is final and not tried again; diskFull, set beside writeFailed, changes only
    // the words.
    DownloadEnd full = ending(hftp::DataReceived, 200, boost::none);
    full.outcome.writeFailed = true;
    EXPECT_FALSE(IsRetryable(full));
    EXPECT_EQ(L"Cannot write file", DescribeDownloadEnd(full));
    full.outcome.diskFull = true;
    EXPECT_EQ(L"Disk full", DescribeDownloadEnd(full));
    // The checksum flag decides the words even though the event and the curl code report a
    // completed transfer.
    DownloadEnd mismatch = ending(hftp::Completed, 200, CURLE_OK);
    mismatch.outcome.checksumMismatch = true;
    EXPECT_EQ(L"Checksum mismatch", DescribeDownloadEnd(mismatch));
}

// The target sits in the temporary folder with the process id in its name, so separate test
// processes do not share it. SetUp removes any leftover target, and each test checks for itself
// that no part file remains.
class PartFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        target = std::wstring(folder) + L"corvane-part-test-" + std::to_wstring(GetCurrentProcessId()) + L".bin";
        DeleteFileW(target.c_str());
    }
    void TearDown() override { DeleteFileW(target.c_str()); }

    static bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    // Reads at most the first 64 bytes of the target, which is enough for these bodies.
    std::string Read() const
    {
        std::string text(64, '\0');
        DWORD read = 0;
        HANDLE file = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
        CloseHandle(file);
        text.resize(read);
        return text;
    }

    std::wstring target;
};

// SHA-256 of "abc".
const std::vector<unsigned char> AbcDigest = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                                              0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                                              0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};

// Restart must also forget the hash of "xy": if it were kept, "abc" would not match AbcDigest and
// the commit would report DigestMismatch.
TEST_F(PartFileTest, RestartForgetsWhatWasHashedAndWritten)
{
    PartFile part(target, L"SHA256", AbcDigest);
    ASSERT_TRUE(part.Append("xy", 2));
    part.SetValidator("\"v0\"");
    ASSERT_TRUE(part.Flush());
    // The part file sits beside the target, named as the target plus a fixed suffix, and the
    // target does not exist before the commit.
    EXPECT_EQ(target + L".corvane-part", part.TemporaryPath());
    EXPECT_TRUE(Exists(part.TemporaryPath()));
    EXPECT_FALSE(Exists(target));
    ASSERT_TRUE(part.Restart());
    EXPECT_EQ(0u, part.Size());
    EXPECT_TRUE(part.Validator().empty());
    ASSERT_TRUE(part.Append("a", 1));
    ASSERT_TRUE(part.Flush());
    // "bc" is not flushed before Commit, yet the target reads "abc", so Commit writes what is
    // still pending.
    ASSERT_TRUE(part.Append("bc", 2));
    EXPECT_EQ(PartFile::CommitResult::Done, part.Commit());
    EXPECT_EQ("abc", Read());
    EXPECT_FALSE(Exists(part.TemporaryPath()));
}

TEST_F(PartFileTest, WrongDigestLeavesNoFile)
{
    PartFile part(target, L"SHA256", AbcDigest);
    ASSERT_TRUE(part.Append("abd", 3));
    EXPECT_EQ(PartFile::CommitResult::DigestMismatch, part.Commit());
    EXPECT_FALSE(Exists(target));
    EXPECT_FALSE(Exists(part.TemporaryPath()));
}

TEST_F(PartFileTest, DiscardedOrAbandonedLeavesNoFile)
{
    const std::vector<unsigned char> none;
    std::wstring temporary;
    {
        // Leaving this scope without Commit must remove the part file.
        PartFile part(target, L"", none);
        ASSERT_TRUE(part.Append("abc", 3));
        ASSERT_TRUE(part.Flush());
        temporary = part.TemporaryPath();
        ASSERT_TRUE(Exists(temporary));
    }
    EXPECT_FALSE(Exists(temporary));
    // The target's name used as a folder does not exist, so Append fails; DiskFull stays false
    // because space was not the cause.
    PartFile unwritable(target + L"\\no-folder\\f.bin", L"", none);
    EXPECT_FALSE(unwritable.Append("abc", 3));
    EXPECT_FALSE(unwritable.DiskFull());
    EXPECT_FALSE(Exists(target));
}

} // namespace
