/*
 * Turns how a download or a command's session ended into the short text a plug-in command pushes.
 * DescribeSessionResult handles a session that never started, then asks DescribeDownloadEnd. That
 * function settles completion, cancellation and a lost network before DescribeOutcome picks the
 * first cause that applies, in a fixed order: local limits and write failures, proxy answers,
 * refused connections, certificate details, an insecure redirect, the transfer library's code, the
 * HTTP status, a broken transfer, and last a generic failure. A failure gets the address it tried
 * appended in parentheses.
 */
#include "plugin/nsis/DownloadReason.h"

#include <cstddef>
#include <string>

#include <winsock2.h>

#include "hftp/EventCode.h"
#include "plugin/text/Text.h"

namespace corvane {

// These eight are reachable from other files through the header; the texts in the unnamed
// namespace below reach a caller only through the Describe functions.
const wchar_t* const ReasonOk = L"OK";
const wchar_t* const ReasonCancelled = L"Cancelled";
const wchar_t* const ReasonFailed = L"Download failed";
const wchar_t* const ReasonNoWindow = L"Cannot show the window";
const wchar_t* const ReasonBadArguments = L"Bad arguments: ";
const wchar_t* const ReasonBadBanner = L"Bad arguments: cannot read /BANNERIMAGE ";
const wchar_t* const ReasonTooLarge = L"Too large";
const wchar_t* const ReasonNotText = L"Not text";

namespace {

const wchar_t* const ReasonNoThread = L"Cannot start the download";
const wchar_t* const ReasonCannotWrite = L"Cannot write file";
const wchar_t* const ReasonNoNetwork = L"No network";
const wchar_t* const ReasonBroken = L"Connection broken";
const wchar_t* const ReasonHttpPrefix = L"HTTP ";
const wchar_t* const ReasonInsecureRedirect = L"Insecure redirect";
const wchar_t* const ReasonRefused = L"Connection refused";
const wchar_t* const ReasonProxyRefused = L"Proxy refused connection";
const wchar_t* const ReasonProxyAuthentication = L"Proxy authentication required";
const wchar_t* const ReasonDiskFull = L"Disk full";
const wchar_t* const ReasonChecksumMismatch = L"Checksum mismatch";

// One row of a reason table: the code a failure carries, and its words.
template <class Code>
struct ReasonRow
{
    Code code;
    const wchar_t* text;
};

// The words of `code` in `table`; null when it has none.
template <class Code, std::size_t Size>
const wchar_t* FindReason(const ReasonRow<Code> (&table)[Size], Code code)
{
    // A linear scan in which the first matching row wins, so a code listed twice would only ever
    // give its first text.
    for (const ReasonRow<Code>& row : table)
        if (row.code == code)
            return row.text;
    return nullptr;
}

// Several codes share one text, for example four certificate codes all give "Certificate refused".
// A code missing here falls through to the HTTP status checks in DescribeOutcome.
const ReasonRow<CURLcode> CurlReasons[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, L"Bad address"},
    {CURLE_URL_MALFORMAT, L"Bad address"},
    {CURLE_COULDNT_RESOLVE_PROXY, L"Proxy not found"},
    {CURLE_COULDNT_RESOLVE_HOST, L"Host not found"},
    {CURLE_COULDNT_CONNECT, L"Connection failed"},
    {CURLE_OPERATION_TIMEDOUT, L"Timed out"},
    {CURLE_SSL_CONNECT_ERROR, L"Secure connection failed"},
    {CURLE_PEER_FAILED_VERIFICATION, L"Certificate refused"},
    {CURLE_SSL_CERTPROBLEM, L"Certificate refused"},
    {CURLE_SSL_CACERT_BADFILE, L"Certificate refused"},
    {CURLE_SSL_ISSUER_ERROR, L"Certificate refused"},
    {CURLE_TOO_MANY_REDIRECTS, L"Too many redirects"},
    {CURLE_PARTIAL_FILE, ReasonBroken},
    {CURLE_GOT_NOTHING, ReasonBroken},
    {CURLE_SEND_ERROR, ReasonBroken},
    {CURLE_RECV_ERROR, ReasonBroken},
    {CURLE_OUT_OF_MEMORY, L"Out of memory"},
};

// Keyed by the OS error, and consulted only for CURLE_PEER_FAILED_VERIFICATION; any other OS error
// there gets the plain "Certificate refused" from CurlReasons.
const ReasonRow<long> CertificateReasons[] = {
    {CERT_E_EXPIRED, L"Certificate refused: expired"},
    {CERT_E_CN_NO_MATCH, L"Certificate refused: name mismatch"},
    {CERT_E_UNTRUSTEDROOT, L"Certificate refused: untrusted"},
    {CRYPT_E_REVOKED, L"Certificate refused: revoked"},
};

// What is wrong with a refused certificate, where the transfer library knows it.
const wchar_t* FindCertificateReason(const TransferOutcome& outcome)
{
    // curlCode is optional: when it is absent or is another code, no certificate detail is given.
    if (!outcome.curlCode || *outcome.curlCode != CURLE_PEER_FAILED_VERIFICATION)
        return nullptr;
    return FindReason(CertificateReasons, outcome.osError);
}

// A server that answered the connection with a refusal, apart from one that could not be reached.
bool IsRefused(const TransferOutcome& outcome)
{
    // Both must hold; CURLE_COULDNT_CONNECT with any other OS error reads "Connection failed"
    // through CurlReasons instead.
    return outcome.curlCode && *outcome.curlCode == CURLE_COULDNT_CONNECT &&
           outcome.osError == WSAECONNREFUSED;
}

// Through a proxy, a refused connection is the proxy's, and a 407 (also the answer to a tunnel)
// asks for credentials it did not get.
const wchar_t* FindProxyReason(const TransferOutcome& outcome)
{
    // Checked before the curl code, so a 407 reads as an authentication request even when the
    // connect code is also set.
    if (outcome.httpCode == 407)
        return ReasonProxyAuthentication;
    if (outcome.curlCode && *outcome.curlCode == CURLE_COULDNT_CONNECT)
        return ReasonProxyRefused;
    return nullptr;
}

// The order of the checks decides which text wins when several flags are set: with both tooLarge
// and writeFailed set, the result is "Too large".
std::wstring DescribeOutcome(const TransferOutcome& outcome, bool viaProxy)
{
    if (outcome.tooLarge)
        return ReasonTooLarge;
    if (outcome.checksumMismatch)
        return ReasonChecksumMismatch;
    if (outcome.writeFailed)
        return outcome.diskFull ? ReasonDiskFull : ReasonCannotWrite;
    // Checked before IsRefused: through a proxy, CURLE_COULDNT_CONNECT with WSAECONNREFUSED reads
    // "Proxy refused connection" rather than "Connection refused".
    if (viaProxy)
        if (const wchar_t* text = FindProxyReason(outcome))
            return text;
    if (IsRefused(outcome))
        return ReasonRefused;
    if (const wchar_t* text = FindCertificateReason(outcome))
        return text;
    // The transfer library refuses a redirect from HTTPS to plain HTTP with this pair alone.
    if (outcome.eventCode == hftp::AccessDenied && outcome.curlCode &&
        *outcome.curlCode == CURLE_UNSUPPORTED_PROTOCOL)
        return ReasonInsecureRedirect;
    // CURLE_OK is never looked up, and a code without a row falls through to the status checks.
    if (outcome.curlCode && *outcome.curlCode != CURLE_OK)
        if (const wchar_t* text = FindReason(CurlReasons, *outcome.curlCode))
            return text;
    // With no listed curl code, httpCode 404 gives "HTTP 404"; a 407 without a proxy also ends up
    // here.
    if (outcome.httpCode >= 300)
        return ReasonHttpPrefix + NumberText(outcome.httpCode);
    if (outcome.eventCode == hftp::TransferBroken)
        return ReasonBroken;
    // Reached when no flag, code or status names a cause.
    return ReasonFailed;
}

} // namespace

// Completion is checked first, so an end that is both completed and cancelled reads "OK".
std::wstring DescribeDownloadEnd(const DownloadEnd& end)
{
    if (end.completed)
        return ReasonOk;
    if (end.cancelled)
        return ReasonCancelled;
    if (end.networkLost)
        return ReasonNoNetwork;
    return DescribeOutcome(end.outcome, end.viaProxy);
}

std::wstring DescribeSessionResult(const SessionResult& result)
{
    if (result.notStarted)
        return ReasonNoThread;
    const std::wstring reason = DescribeDownloadEnd(result.end);
    // With mirrors, the last address tried.
    const std::wstring& url = result.end.url.empty() ? result.failedUrl : result.end.url;
    // Success, cancellation, or having no address leaves the reason alone.
    if (result.end.completed || result.end.cancelled || url.empty())
        return reason;
    // For example "Timed out (" + address + ")", with the address first passed through
    // WithoutUserInfo.
    return reason + L" (" + WithoutUserInfo(url) + L")";
}

} // namespace corvane
