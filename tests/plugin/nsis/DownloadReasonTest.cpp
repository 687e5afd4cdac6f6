// The words a command pushes for each way a download ends.
#include <string>
#include <vector>

#include <winsock2.h>
#include <gtest/gtest.h>

#include "hftp/EventCode.h"
#include "plugin/nsis/DownloadReason.h"

using namespace corvane;

namespace {

TEST(DownloadReasonTest, EveryEndHasItsWords)
{
    const auto failed = [](int event, int http, boost::optional<CURLcode> curl, bool write = false,
                           long osError = 0) {
        DownloadEnd end;
        end.outcome.osError = osError;
        end.outcome.eventCode = event;
        end.outcome.httpCode = http;
        end.outcome.curlCode = curl;
        end.outcome.writeFailed = write;
        return end;
    };
    DownloadEnd completed;
    completed.completed = true;
    DownloadEnd cancelled;
    cancelled.cancelled = true;
    DownloadEnd offline;
    offline.networkLost = true;
    const struct
    {
        DownloadEnd end;
        const wchar_t* words;
    } cases[] = {
        {completed, L"OK"},
        {cancelled, L"Cancelled"},
        {offline, L"No network"},
        {failed(hftp::NotFound, 404, boost::none), L"HTTP 404"},
        {failed(hftp::OtherError, 503, boost::none), L"HTTP 503"},
        {failed(hftp::ConnectionFailed, 0, CURLE_COULDNT_CONNECT), L"Connection failed"},
        {failed(hftp::ConnectionFailed, 0, CURLE_COULDNT_CONNECT, false, WSAECONNREFUSED),
         L"Connection refused"},
        {failed(hftp::ConnectionFailed, 0, CURLE_COULDNT_CONNECT, false, WSAENETUNREACH),
         L"Connection failed"},
        {failed(hftp::ConnectionFailed, 200, CURLE_OPERATION_TIMEDOUT), L"Timed out"},
        {failed(hftp::InvalidAddress, 0, CURLE_COULDNT_RESOLVE_HOST), L"Host not found"},
        {failed(hftp::AccessDenied, 0, CURLE_PEER_FAILED_VERIFICATION), L"Certificate refused"},
        {failed(hftp::AccessDenied, 0, CURLE_PEER_FAILED_VERIFICATION, false, CERT_E_EXPIRED),
         L"Certificate refused: expired"},
        {failed(hftp::AccessDenied, 0, CURLE_PEER_FAILED_VERIFICATION, false, CERT_E_CN_NO_MATCH),
         L"Certificate refused: name mismatch"},
        {failed(hftp::AccessDenied, 0, CURLE_PEER_FAILED_VERIFICATION, false, CERT_E_UNTRUSTEDROOT),
         L"Certificate refused: untrusted"},
        {failed(hftp::AccessDenied, 0, CURLE_PEER_FAILED_VERIFICATION, false, CRYPT_E_REVOKED),
         L"Certificate refused: revoked"},
        {failed(hftp::AccessDenied, 302, CURLE_UNSUPPORTED_PROTOCOL), L"Insecure redirect"},
        {failed(hftp::InvalidAddress, 0, CURLE_UNSUPPORTED_PROTOCOL), L"Bad address"},
        {failed(hftp::TransferBroken, 200, CURLE_OK), L"Connection broken"},
        {failed(hftp::TransferBroken, 200, CURLE_PARTIAL_FILE), L"Connection broken"},
        {failed(hftp::OtherError, 200, boost::none, true), L"Cannot write file"},
        {failed(hftp::OtherError, 200, CURLE_BAD_CONTENT_ENCODING), L"Download failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.words, DescribeDownloadEnd(c.end));
}

// A failure names its address, without the credentials in it.
TEST(DownloadReasonTest, FailureNamesItsAddress)
{
    SessionResult result;
    result.end.outcome.eventCode = hftp::OtherError;
    result.end.outcome.httpCode = 404;
    result.end.outcome.curlCode = CURLE_HTTP_RETURNED_ERROR;
    result.failedUrl = L"http://alice:S3cret@host/a.bin";
    EXPECT_EQ(L"HTTP 404 (http://host/a.bin)", DescribeSessionResult(result));
}

// A proxy's 407, also to a tunnel, and a proxy that refuses the connection have words of their
// own; the same ends without a proxy are the server's.
TEST(DownloadReasonTest, ProxyEnds)
{
    const auto end = [](bool viaProxy, int http, CURLcode curl) {
        DownloadEnd end;
        end.viaProxy = viaProxy;
        end.outcome.eventCode = hftp::OtherError;
        end.outcome.httpCode = http;
        end.outcome.curlCode = curl;
        return end;
    };
    const struct
    {
        DownloadEnd end;
        const wchar_t* words;
    } cases[] = {
        {end(true, 407, CURLE_HTTP_RETURNED_ERROR), L"Proxy authentication required"},
        {end(true, 407, CURLE_RECV_ERROR), L"Proxy authentication required"},
        {end(false, 407, CURLE_HTTP_RETURNED_ERROR), L"HTTP 407"},
        {end(true, 0, CURLE_COULDNT_CONNECT), L"Proxy refused connection"},
        {end(false, 0, CURLE_COULDNT_CONNECT), L"Connection failed"},
        {end(true, 200, CURLE_RECV_ERROR), L"Connection broken"},
        {end(true, 404, CURLE_HTTP_RETURNED_ERROR), L"HTTP 404"},
        {end(true, 0, CURLE_COULDNT_RESOLVE_PROXY), L"Proxy not found"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.words, DescribeDownloadEnd(c.end));
}

// Of several pairs, a failure names the address that failed; a cancel is the user's, not an
// address's.
TEST(DownloadReasonTest, ResultOfSeveralPairs)
{
    const auto result = [](bool completed, bool cancelled, int http, const wchar_t* url) {
        SessionResult result;
        result.end.completed = completed;
        result.end.cancelled = cancelled;
        result.end.outcome.eventCode = http ? hftp::NotFound : hftp::Cancelled;
        result.end.outcome.httpCode = http;
        result.failedUrl = url;
        return result;
    };
    const struct
    {
        SessionResult result;
        const wchar_t* words;
    } cases[] = {
        {result(true, false, 0, L""), L"OK"},
        {result(false, false, 404, L"http://a/2"), L"HTTP 404 (http://a/2)"},
        {result(false, false, 404, L""), L"HTTP 404"},
        {result(false, true, 0, L"http://a/2"), L"Cancelled"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.words, DescribeSessionResult(c.result));

    // With mirrors, the last address tried is named, without its credentials.
    for (const wchar_t* failed : {L"", L"http://a/2"}) {
        SessionResult mirrored = result(false, false, 503, failed);
        mirrored.end.url = L"https://u:secret@mirror2.example/f.bin";
        EXPECT_EQ(L"HTTP 503 (https://mirror2.example/f.bin)", DescribeSessionResult(mirrored));
    }
}

} // namespace
