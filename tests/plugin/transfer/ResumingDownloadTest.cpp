// Which endings of an attempt are tried again.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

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

} // namespace
