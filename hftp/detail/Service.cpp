// Two options below are kept for the exact option set but have no effect in current
// libcurl, which marks them deprecated.
#define CURL_DISABLE_DEPRECATION
#include "hftp/detail/Service.h"

#include "hftp/DataChunk.h"
#include "hftp/EventCode.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace hftp {
namespace detail {

namespace {

// libcurl is started once when the module holding the engine is loaded, and cleaned up
// when it is unloaded. Living in this file, it is part of every module that uses Service.
struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_ALL); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

const CurlGlobal curlGlobal;

struct UrlRelease
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextRelease
{
    void operator()(char* text) const { curl_free(text); }
};

// Where libcurl is about to send a request: whether over https, and the host. An address that
// cannot be read counts as an https one whose host is unknown.
struct Hop
{
    bool secure = true;
    std::string host;
    // "scheme://host:port", the host in lower case; empty when the address cannot be read.
    std::string origin;
};

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

Hop NextHop(CURL* handle)
{
    Hop hop;
    char* address = nullptr;
    const std::unique_ptr<CURLU, UrlRelease> url(curl_url());
    if (!url || curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &address) != CURLE_OK || !address ||
        curl_url_set(url.get(), CURLUPART_URL, address, 0) != CURLUE_OK)
        return hop;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(url.get(), CURLUPART_HOST, &host, 0);
    curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
    const std::unique_ptr<char, TextRelease> schemeHolder(scheme);
    const std::unique_ptr<char, TextRelease> hostHolder(host);
    const std::unique_ptr<char, TextRelease> portHolder(port);
    hop.secure = !scheme || curl_strequal(scheme, "https") != 0;
    hop.host = host ? host : "";
    if (scheme && host && port)
        hop.origin = Lower(scheme) + "://" + Lower(host) + ":" + port;
    return hop;
}

} // namespace

Service::Service(const std::string& url, boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                 const std::string& user, const std::string& password, long timeout,
                 const std::vector<std::string>& headers, const std::vector<std::string>& originHeaders)
    : observer(std::move(observer)), proxy(proxy), url(url), user(user), password(password), timeout(timeout)
{
    SetHeaders(headers, originHeaders);
    SetupHandle();
}

Service::Service(const std::string& url, boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
                 const std::string& user, const std::string& password, long timeout,
                 const std::vector<std::string>& headers, const std::vector<std::string>& originHeaders,
                 const std::string& body)
    : observer(std::move(observer)),
      proxy(proxy),
      url(url),
      user(user),
      password(password),
      requestBody(body.begin(), body.end()),
      post(true),
      timeout(timeout)
{
    // A server that is slow to say "100 Continue" would hold the body back.
    std::vector<std::string> lines = headers;
    lines.push_back("Expect:");
    SetHeaders(lines, originHeaders);
    SetupHandle();
}

void Service::SetHeaders(const std::vector<std::string>& headers,
                         const std::vector<std::string>& originHeaders)
{
    AppendHeaders(headerList, headers);
    if (originHeaders.empty())
        return;
    this->originHeaders = true;
    AppendHeaders(hopHeaderList, headers);
    AppendHeaders(headerList, originHeaders);
}

Service::Service(bool noBody, const std::string& url, boost::shared_ptr<IObserver> observer,
                 const ProxyInfo& proxy, const std::string& user, const std::string& password, long timeout,
                 const std::string& body, const std::vector<std::string>& headers)
    : observer(std::move(observer)),
      proxy(proxy),
      url(url),
      user(user),
      password(password),
      requestBody(body.begin(), body.end()),
      noBody(noBody),
      requestMode(true),
      timeout(timeout)
{
    AppendHeaders(headerList, headers);
    SetupHandle();
}

Service::Service(const std::string& url, std::int64_t first, std::int64_t last,
                 boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy, const std::string& user,
                 const std::string& password, long timeout)
    : observer(std::move(observer)),
      proxy(proxy),
      url(url),
      user(user),
      password(password),
      firstByte(first),
      lastByte(last),
      sizeOnly(first == 0 && last == 0),
      timeout(timeout)
{
    SetupHandle();
}

Service::Service(const std::string& url, const std::string& body, boost::shared_ptr<IObserver> observer,
                 const ProxyInfo& proxy, const std::string& user, const std::string& password, long timeout)
    : observer(std::move(observer)),
      proxy(proxy),
      url(url),
      user(user),
      password(password),
      requestBody(body.begin(), body.end()),
      timeout(timeout)
{
    SetupHandle();
}

Service::Service(const std::string& url, const std::vector<unsigned char>& body,
                 boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy, const std::string& user,
                 const std::string& password, long timeout)
    : observer(std::move(observer)),
      proxy(proxy),
      url(url),
      user(user),
      password(password),
      requestBody(body.begin(), body.end()),
      timeout(timeout)
{
    SetupHandle();
}

Service::~Service()
{
    finished = true;
    if (!observerDone && observer)
        NotifyCancelled();
    headerList.reset();
    hopHeaderList.reset();
    handle.reset();
}

void Service::Perform()
{
    OnCompleted(curl_easy_perform(handle.get()));
}

void Service::Perform(const std::atomic<bool>& cancelled)
{
    if (cancelled.load()) {
        Release();
        return;
    }
    this->cancelled = &cancelled;
    curl_easy_setopt(handle.get(), CURLOPT_XFERINFOFUNCTION, &Service::ProgressCallback);
    curl_easy_setopt(handle.get(), CURLOPT_XFERINFODATA, static_cast<void*>(this));
    curl_easy_setopt(handle.get(), CURLOPT_NOPROGRESS, 0L);
    Perform();
    this->cancelled = nullptr;
}

// A nonzero answer makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which tells the observer
// nothing more: it has heard Cancelled here.
int Service::ProgressCallback(void* service, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    Service& target = *static_cast<Service*>(service);
    if (!target.cancelled->load())
        return 0;
    target.Release();
    return 1;
}

void Service::OnCompleted(CURLcode result)
{
    finished = true;
    const int event = FinalEvent(result);
    // A stop is the observer's own doing: it hears nothing more, also not at destruction.
    if (event == Stopped)
        observerDone = true;
    else
        Notify(event, ReportedResult(result));
}

// A refusal before the request ends libcurl's transfer as aborted by a callback; the observer
// hears why instead: a refused certificate as libcurl's own verification failure, a redirect
// from HTTPS to plain HTTP as a protocol libcurl was not allowed to use.
CURLcode Service::ReportedResult(CURLcode result) const
{
    if (peerRefused)
        return CURLE_PEER_FAILED_VERIFICATION;
    if (insecureRedirect)
        return CURLE_UNSUPPORTED_PROTOCOL;
    return result;
}

void* Service::GetHandle() const
{
    return handle.get();
}

void Service::BoundConnecting(long seconds)
{
    if (handle)
        curl_easy_setopt(handle.get(), CURLOPT_CONNECTTIMEOUT, seconds);
}

void Service::Release()
{
    released = true;
    if (observerDone || !observer)
        return;
    observerDone = true;
    NotifyCancelled();
}

std::size_t Service::Fail()
{
    finished = true;
    observerFailed = true;
    return 0;
}

int Service::MapResultCode(CURLcode result)
{
    switch (static_cast<int>(result)) {
    case 0:
        return Completed;
    case 42:
        return Cancelled;
    case 23:
        return Stopped;
    case 7:
    case 15:
    case 16:
    case 19:
    case 22:
    case 26:
    case 28:
    case 30:
    case 45:
        return ConnectionFailed;
    case 5:
        return ProxyUnresolved;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 46:
    case 58:
    case 59:
    case 60:
    case 67:
        return AccessDenied;
    case 1:
    case 3:
    case 4:
    case 6:
    case 24:
    case 34:
    case 62:
        return InvalidAddress;
    case 18:
    case 20:
    case 29:
    case 31:
    case 32:
    case 33:
    case 36:
    case 37:
    case 47:
    case 55:
    case 56:
    case 65:
        return TransferBroken;
    default:
        // Every other result, also those libcurl may add later, is a failure of its own.
        return OtherError;
    }
}

void Service::AppendHeaders(std::unique_ptr<curl_slist, ListCleanup>& list,
                            const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        curl_slist* longer = curl_slist_append(list.get(), line.c_str());
        if (!longer)
            throw std::bad_alloc();
        list.release();
        list.reset(longer);
    }
}

// libcurl itself keeps credentials from other hosts, not the client's own lines. An origin that
// cannot be read is never the first one.
void Service::ChooseHeaders(const std::string& origin)
{
    if (!originHeaders)
        return;
    if (!firstOrigin)
        firstOrigin = origin;
    const bool home = !origin.empty() && origin == *firstOrigin;
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, home ? headerList.get() : hopHeaderList.get());
}

void Service::SetupHandle()
{
    handle.reset(curl_easy_init());
    CURL* easy = handle.get();
    if (!easy)
        return;
    if (observer)
        blockSize = std::max<std::size_t>(1, observer->GetLargestBlock());
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(this));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    SetupProxy();
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(easy, CURLOPT_NETRC, 0L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
    SetupCredentials();
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 0L);
    if (timeout > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_REFERER, static_cast<char*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_AUTOREFERER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 50L);
    curl_easy_setopt(easy, CURLOPT_CRLF, 0L);
    curl_easy_setopt(easy, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_PREQUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // A revocation server out of reach does not fail an otherwise good certificate.
    curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    curl_easy_setopt(easy, CURLOPT_TIMECONDITION, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEVALUE, 0L);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, 0L);
    curl_easy_setopt(easy, CURLOPT_INTERFACE, static_cast<char*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_KRBLEVEL, static_cast<char*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_TELNETOPTIONS, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_RANDOM_FILE, static_cast<char*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_EGDSOCKET, static_cast<char*>(nullptr));
    SetupConnecting();
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_WHATEVER));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, static_cast<void*>(this));
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Service::BeforeRequest);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, static_cast<void*>(this));
    curl_easy_setopt(easy, CURLOPT_MAXCONNECTS, 10L);
    SetupRange();
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, ReceiveBufferSize());
    SetupRequestBody();
    SetupRequestMode();
    if (headerList)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList.get());
}

// Without a proxy of its own the transfer goes direct: libcurl would otherwise take one from
// the environment (http_proxy, https_proxy), which no Windows program is set up by.
void Service::SetupProxy()
{
    if (proxy.host.empty()) {
        curl_easy_setopt(handle.get(), CURLOPT_PROXY, "");
        return;
    }
    curl_easy_setopt(handle.get(), CURLOPT_PROXY, proxy.address.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_PROXYTYPE, static_cast<long>(proxy.type));
    // Even empty credentials would have libcurl authenticate, and hide those in the address.
    if (!proxy.credentials.empty())
        curl_easy_setopt(handle.get(), CURLOPT_PROXYUSERPWD, proxy.credentials.c_str());
    if (proxy.authMethods)
        curl_easy_setopt(handle.get(), CURLOPT_PROXYAUTH, proxy.authMethods);
}

// No user name means no credentials at all: an empty text would still make libcurl send
// an Authorization header with an empty name and password.
void Service::SetupCredentials()
{
    if (!user.empty())
        credentials = password.empty() ? user : user + ":" + password;
    curl_easy_setopt(handle.get(), CURLOPT_USERPWD, credentials.empty() ? nullptr : credentials.c_str());
}

void Service::SetupRange()
{
    if (firstByte >= 0)
        rangeText = std::to_string(firstByte);
    if (firstByte >= 0 || lastByte >= 0)
        rangeText += "-";
    if (lastByte >= 0)
        rangeText += std::to_string(lastByte);
    if (sizeOnly)
        curl_easy_setopt(handle.get(), CURLOPT_NOBODY, 1L);
    else if (!rangeText.empty())
        curl_easy_setopt(handle.get(), CURLOPT_RANGE, rangeText.c_str());
}

void Service::SetupRequestBody()
{
    if (post) {
        // libcurl sends a request again by itself when a reused connection turns out closed:
        // a post goes out on a new connection so that its body is never sent twice.
        curl_easy_setopt(handle.get(), CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(handle.get(), CURLOPT_POSTREDIR, 0L);
    }
    if (requestBody.empty() && post) {
        curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
        curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        return;
    }
    if (requestBody.empty())
        return;
    curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, requestBody.data());
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requestBody.size()));
}

// A transfer that gives up after a stall also gives up on connecting for as long, unless its
// observer asks for a bound of its own: the stall bound only counts once a request is on its way.
void Service::SetupConnecting()
{
    const long asked = observer ? observer->GetConnectTimeout() : 0;
    BoundConnecting(asked > 0 ? asked : timeout > 0 ? timeout : 0);
}

void Service::SetupRequestMode()
{
    if (!requestMode)
        return;
    if (timeout > 0) {
        curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, timeout);
        curl_easy_setopt(handle.get(), CURLOPT_CONNECTTIMEOUT, timeout);
    }
    curl_easy_setopt(handle.get(), CURLOPT_FAILONERROR, 0L);
    curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 0L);
    if (noBody)
        curl_easy_setopt(handle.get(), CURLOPT_NOBODY, 1L);
}

int Service::BeforeRequest(void* service, char*, char*, int, int)
{
    return static_cast<Service*>(service)->AcceptRequest() ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

// Every request, the first and each redirect's, on a new or a reused connection, goes out only
// to a server whose certificate has been checked, and never over plain HTTP once a hop went
// over HTTPS.
bool Service::AcceptRequest()
{
    if (released)
        return false;
    const Hop hop = NextHop(handle.get());
    if (secureChain && !hop.secure) {
        insecureRedirect = true;
        finished = true;
        return false;
    }
    secureChain = secureChain || hop.secure;
    ChooseHeaders(hop.origin);
    // Over plain HTTP the only TLS peer there can be is an HTTPS proxy.
    const bool tls = hop.secure || IsTlsProxy();
    if (PeerCertificateCheck::Check(handle.get(), tls, hop.secure ? hop.host : proxy.host, proxy,
                                    peerProblem) != PeerCertificateCheck::Refused)
        return true;
    peerRefused = true;
    finished = true;
    return false;
}

// Whether the client speaks TLS with its proxy.
bool Service::IsTlsProxy() const
{
    return !proxy.host.empty() &&
           (proxy.type == CURLPROXY_HTTPS || curl_strnequal(proxy.address.c_str(), "https://", 8));
}

bool Service::IsProxyChallenge(int status) const
{
    return status == 407 && !proxy.host.empty() && !proxy.credentials.empty();
}

int Service::FinalEvent(CURLcode result) const
{
    if (observerFailed)
        return OtherError;
    // Refused before the request: libcurl reports the transfer aborted by a callback.
    if (peerRefused || insecureRedirect)
        return AccessDenied;
    // The handlers stop a response they cannot deliver as it is with libcurl's write error.
    if (result == CURLE_WRITE_ERROR && responseBroken)
        return TransferBroken;
    // libcurl ends a response cut inside its head without an error.
    if (result == CURLE_OK && headOpen)
        return TransferBroken;
    const int event = MapResultCode(result);
    if (!IsClipping())
        return event;
    // The write handler also stops a range transfer itself once the range is complete.
    if (result == CURLE_WRITE_ERROR && IsRangeComplete())
        return Completed;
    if (result == CURLE_OK && !IsRangeReached())
        return TransferBroken;
    return event;
}

// Sends a terminal event, unless the observer has already heard the end.
void Service::Notify(int eventCode, const boost::optional<CURLcode>& curlCode)
{
    if (!observer || observerDone)
        return;
    observerDone = true;
    DataChunk chunk(nullptr, 0, eventCode, totalSize, lastHeader, curlCode, httpStatus);
    long osError = 0;
    if (peerRefused)
        chunk.SetOsError(peerProblem);
    else if (curlCode && curl_easy_getinfo(handle.get(), CURLINFO_OS_ERRNO, &osError) == CURLE_OK)
        chunk.SetOsError(osError);
    observer->OnEvent(&chunk, &chunk);
}

void Service::NotifyCancelled()
{
    // Runs in the destructor: an observer's exception has nowhere to go from here.
    try {
        DataChunk chunk(nullptr, 0, Cancelled, totalSize, boost::none, boost::none, 0);
        observer->OnEvent(&chunk, &chunk);
    } catch (...) {
    }
}

} // namespace detail
} // namespace hftp
