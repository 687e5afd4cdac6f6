// The texts of the plug-in commands: their arguments, their reasons and their progress line.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <winsock2.h>

#include "hftp/EventCode.h"
#include "plugin/DownloadCommand.h"
#include "plugin/DownloadReason.h"
#include "plugin/ProgressText.h"

namespace {

// Option names match in any case, and an empty reason means the items were accepted. The parse
// stops at the first /END, so "left alone" is never read; if it were read, it would be a URL
// without a FILE and the parse would fail.
TEST(DownloadCommandTest, OptionsAndPairs)
{
    DownloadCommand command;
    ASSERT_EQ(L"", ParseDownloadCommand({L"/page", L"/Caption", L"/END-ish", L"http://a/1", L"C:\\1",
                                         L"/NOCANCEL", L"/nobannerimage", L"http://a/2", L"C:\\2",
                                         L"/end", L"left alone"},
                                        command));
    EXPECT_EQ(DisplayMode::Page, command.mode);
    // "/END-ish" is the caption because it follows /Caption as its value, and it only starts with
    // /END, so it is not the end marker either way.
    EXPECT_EQ(L"/END-ish", command.caption);
    EXPECT_FALSE(command.cancel);
    EXPECT_FALSE(command.banner);
    ASSERT_EQ(2u, command.requests.size());
    EXPECT_EQ(L"http://a/2", command.requests[1].url);
    EXPECT_EQ(L"C:\\2", command.requests[1].path);
}

// What the requests say and how long they wait: the defaults, then the script's own.
TEST(DownloadCommandTest, RequestOptions)
{
    DownloadCommand defaults;
    ASSERT_EQ(L"", ParseDownloadCommand({L"http://a/", L"C:\\f", L"/END"}, defaults));
    EXPECT_EQ(30, defaults.options.connectSeconds);
    EXPECT_EQ(60, defaults.options.stallSeconds);
    const std::vector<std::wstring> lines = RequestLines(defaults.options);
    ASSERT_EQ(1u, lines.size());
    // find returns 0 only when the line starts with this prefix, so whatever follows it in the
    // default agent text does not matter here.
    EXPECT_EQ(0u, lines[0].find(L"User-Agent: Corvane/"));

    DownloadCommand command;
    ASSERT_EQ(L"", ParseDownloadCommand({L"/TIMEOUT", L"86400", L"/connecttimeout", L"7", L"/USERAGENT", L"Setup 2",
                                         L"/HEADER", L"X-One: 1", L"/REFERER", L"https://r/", L"/HEADER",
                                         L"X-Two:", L"http://a/", L"C:\\f", L"/END"},
                                        command));
    EXPECT_EQ(86400, command.options.stallSeconds);
    EXPECT_EQ(7, command.options.connectSeconds);
    // The order is the code's, not the script's: the agent, then the referer, then each /HEADER in
    // the order given, although /REFERER came between the two headers. The script's agent replaces
    // the default one, and a header with an empty value such as "X-Two:" is kept.
    EXPECT_EQ((std::vector<std::wstring>{L"User-Agent: Setup 2", L"Referer: https://r/", L"X-One: 1", L"X-Two:"}),
              RequestLines(command.options));
    // HTTPDownload's own record asks for nothing of the kind.
    EXPECT_TRUE(RequestLines(DownloadOptions()).empty());
    // A bare DownloadOptions has no connect limit and no lines, so the 30-second default and the
    // agent line come from DownloadCommand, not from the options record.
    EXPECT_EQ(0, DownloadOptions().connectSeconds);
}

// Each case is refused with the reason of the first problem met. /TIMEOUT 0 with no pair is
// refused for its seconds, not for the missing pair, so values are checked as they are read.
// Header, agent and referer values holding a CR or LF are refused, since each would put a second
// line into the request.
TEST(DownloadCommandTest, RefusedArguments)
{
    const struct
    {
        std::vector<std::wstring> items;
        const wchar_t* reason;
    } cases[] = {
        {{}, L"Bad arguments: no /END"},
        {{L"http://a/", L"C:\\f"}, L"Bad arguments: no /END"},
        {{L"/END"}, L"Bad arguments: no URL and FILE"},
        {{L"http://a/", L"/END"}, L"Bad arguments: no FILE after http://a/"},
        {{L"/TEXT", L"/END"}, L"Bad arguments: /TEXT needs a value"},
        {{L"/BOGUS", L"x", L"http://a/", L"C:\\f", L"/END"}, L"Bad arguments: unknown option /BOGUS"},
        {{L"/TIMEOUT", L"0", L"/END"}, L"Bad arguments: /TIMEOUT needs seconds, 1 to 86400"},
        {{L"/CONNECTTIMEOUT", L"86401", L"/END"}, L"Bad arguments: /CONNECTTIMEOUT needs seconds, 1 to 86400"},
        {{L"/TIMEOUT", L"5s", L"/END"}, L"Bad arguments: /TIMEOUT needs seconds, 1 to 86400"},
        {{L"/CONNECTTIMEOUT", L"-5", L"/END"}, L"Bad arguments: /CONNECTTIMEOUT needs seconds, 1 to 86400"},
        {{L"/HEADER", L"NoColon", L"/END"}, L"Bad arguments: /HEADER needs \"Name: value\" on one line"},
        {{L"/HEADER", L": x", L"/END"}, L"Bad arguments: /HEADER needs \"Name: value\" on one line"},
        {{L"/HEADER", L"Bad Name: x", L"/END"}, L"Bad arguments: /HEADER needs \"Name: value\" on one line"},
        {{L"/HEADER", L"A: 1\r\nB: 2", L"/END"}, L"Bad arguments: /HEADER needs \"Name: value\" on one line"},
        {{L"/USERAGENT", L"a\nHost: b", L"/END"}, L"Bad arguments: /USERAGENT needs a text on one line"},
        {{L"/REFERER", L"a\rb", L"/END"}, L"Bad arguments: /REFERER needs an address on one line"},
        {{L"", L"C:\\f", L"/END"}, L"Bad arguments: empty URL"},
        {{L"http://a/", L"", L"/END"}, L"Bad arguments: empty FILE for http://a/"},
    };
    for (const auto& c : cases) {
        DownloadCommand command;
        EXPECT_EQ(c.reason, ParseDownloadCommand(c.items, command));
    }
}

// The completed, cancelled and networkLost flags have their own words; otherwise the outcome's
// codes choose them. An OS error changes "Connection failed" only for a refused connection
// (WSAENETUNREACH stays generic), and certificate errors name their cause.
// CURLE_UNSUPPORTED_PROTOCOL reads "Insecure redirect" with a 302 and "Bad address" with none. A
// failed write wins over a 200, and a curl code with no words of its own, such as
// CURLE_BAD_CONTENT_ENCODING, gives "Download failed".
TEST(DownloadReasonTest, EveryEndHasItsWords)
{
    // Builds an end from its outcome alone, leaving the three flags false; by default there is no
    // failed write and no OS error.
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
    // These three ends keep the outcome at its defaults, so their words come from the flags only.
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
        {failed(hftp::ConnectionFailed, 0, CURLE_COULDNT_CONNECT, false, WSAECONNREFUSED), L"Connection refused"},
        {failed(hftp::ConnectionFailed, 0, CURLE_COULDNT_CONNECT, false, WSAENETUNREACH), L"Connection failed"},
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

// A proxy's 407, also to a tunnel, and a proxy that refuses the connection have words of their
// own; the same ends without a proxy are the server's.
TEST(DownloadReasonTest, ProxyEnds)
{
    // The event is always OtherError, so the words depend only on the proxy flag, the HTTP status
    // and the curl code. A 407 with CURLE_RECV_ERROR is the tunnel case; a proxy's 404 or broken
    // transfer keeps the server's words.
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

TEST(ProgressTextTest, Placeholders)
{
    ProgressFacts facts;
    facts.received = 1536;
    facts.total = 3 * 1024 * 1024;
    facts.bytesPerSecond = 2048;
    facts.url = L"http://host/@PERCENT@";
    facts.path = L"C:\\dir\\setup.bin";
    // The URL holds @PERCENT@ and keeps it, because substituted text is not scanned again. @other@
    // is not a known placeholder and stays as written, and @FILE@ gives only the last name in the
    // path.
    EXPECT_EQ(L"0% 1.5 KB of 3.0 MB at 2.0 KB/s, 26 min left: setup.bin from http://host/@PERCENT@ @other@",
              FormatProgressText(L"@PERCENT@% @RECEIVED@ of @TOTAL@ at @SPEED@, @REMAINING@ left: @FILE@ "
                                 L"from @URL@ @other@",
                                 facts));
    facts.received = 512;
    facts.total = 0;
    facts.bytesPerSecond = 0;
    // With no total, the percent is 0 and the total, speed and time left read "unknown"; a count
    // under 1 KB is given in bytes.
    EXPECT_EQ(L"0 512 bytes unknown unknown unknown",
              FormatProgressText(L"@PERCENT@ @RECEIVED@ @TOTAL@ @SPEED@ @REMAINING@", facts));
    // Counts above 32 bits: 5 GiB of 10 GiB is 50 percent, and the 5 GiB left at 1 GiB per second
    // take 5 s.
    facts.received = 5ull << 30;
    facts.total = 10ll << 30;
    facts.bytesPerSecond = 1ll << 30;
    EXPECT_EQ(L"50 5.0 GB 5 s", FormatProgressText(L"@PERCENT@ @RECEIVED@ @REMAINING@", facts));
}

TEST(ProgressTextTest, SpeedOverTheLastSeconds)
{
    SpeedMeter meter;
    EXPECT_EQ(0u, meter.BytesPerSecond());
    // The first argument is the byte count and the second the time in milliseconds: 1000 bytes
    // between 5000 and 6000 ms give 1000 per second.
    meter.Add(0, 5000);
    meter.Add(1000, 6000);
    EXPECT_EQ(1000u, meter.BytesPerSecond());
    // Old readings drop out; a lower count is a new download.
    meter.Add(21000, 16000);
    // 10000 bytes between 16000 and 17000 ms give 10000 per second; if the readings at 5000 and
    // 6000 ms had stayed, the rate over the whole span would be far lower.
    meter.Add(31000, 17000);
    EXPECT_EQ(10000u, meter.BytesPerSecond());
    // 100 is below the last count of 31000, so the meter starts over, and a single reading gives
    // no rate, hence 0.
    meter.Add(100, 18000);
    EXPECT_EQ(0u, meter.BytesPerSecond());
    // A long run of readings keeps the last few seconds' worth.
    for (std::uint64_t second = 0; second < 100; ++second)
        meter.Add(second * 500, 20000 + second * 250);
    // Each reading adds 500 bytes in 250 ms, a steady 2000 per second over whatever span is kept.
    EXPECT_EQ(2000u, meter.BytesPerSecond());
}

} // namespace
