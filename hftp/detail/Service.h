#pragma once

#include "hftp/IObserver.h"
#include "hftp/IService.h"
#include "hftp/ProxyInfo.h"
#include "hftp/detail/HeaderCallback.h"
#include "hftp/detail/PeerCertificateCheck.h"
#include "hftp/detail/WriteCallback.h"

#include <atomic>
#include <boost/noncopyable.hpp>
#include <boost/optional.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <curl/curl.h>
#include <memory>
#include <string>
#include <vector>

namespace hftp {
namespace detail {

// One HTTP transfer over one libcurl easy handle, configured at construction and then run
// once, either by Perform or by a multi handle that reports the result to OnCompleted.
// Every piece of news goes to the observer as one event. Used by one thread only.
class Service : public IService, private boost::noncopyable
{
public:
    // Body events are never larger than this, unless the observer asks for larger ones.
    static constexpr std::size_t MaxBlockSize = 4096;
    // libcurl reads this much at a time (its largest buffer): one receive per block would make
    // a transfer many times slower where every receive is a system call round trip.
    static constexpr long LargestReceiveBuffer = 512 * 1024;

    // Plain: a GET with extra request header lines; `originHeaders` go only to the scheme, host
    // and port of `url`, not to where a redirect leads elsewhere.
    Service(const std::string& url, boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
            const std::string& user, const std::string& password, long timeout,
            const std::vector<std::string>& headers, const std::vector<std::string>& originHeaders = {});
    // Post: a POST of `body`, also an empty one, with extra request header lines; redirects
    // as browsers take them (a 303 goes on with a GET, a 307 repeats the post).
    Service(const std::string& url, boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy,
            const std::string& user, const std::string& password, long timeout,
            const std::vector<std::string>& headers, const std::vector<std::string>& originHeaders,
            const std::string& body);
    // Request: HTTP errors are facts, not failures; no redirects; hard timeouts.
    Service(bool noBody, const std::string& url, boost::shared_ptr<IObserver> observer,
            const ProxyInfo& proxy, const std::string& user, const std::string& password, long timeout,
            const std::string& body, const std::vector<std::string>& headers);
    // Range: bytes first to last inclusive, a negative bound left out; 0 and 0 ask for the size.
    Service(const std::string& url, std::int64_t first, std::int64_t last,
            boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy, const std::string& user,
            const std::string& password, long timeout);
    // Text body and byte body: a POST, or a GET when the body is empty.
    Service(const std::string& url, const std::string& body, boost::shared_ptr<IObserver> observer,
            const ProxyInfo& proxy, const std::string& user, const std::string& password, long timeout);
    Service(const std::string& url, const std::vector<unsigned char>& body,
            boost::shared_ptr<IObserver> observer, const ProxyInfo& proxy, const std::string& user,
            const std::string& password, long timeout);
    // Tells the observer Cancelled when the transfer never completed.
    ~Service() override;

    void Perform();
    // Perform, stopping at libcurl's next call once cancelled is set, from any thread; the
    // observer then hears Cancelled, unless it has heard the end. libcurl calls at least about
    // once a second, also while the transfer waits for its server.
    void Perform(const std::atomic<bool>& cancelled);
    // The end of every transfer that ran: sends the terminal event for libcurl's result.
    void OnCompleted(CURLcode result);
    void* GetHandle() const;
    // Bounds the time from the start of each connection (name resolution, connecting, TLS
    // handshake, a proxy's tunnel) to the first request on it; 0 leaves libcurl's own bound.
    // Set before the transfer runs. The stall timeout also bounds connecting unless this
    // overrides it.
    void BoundConnecting(long seconds);
    // The client let go while the transfer may still run, possibly from inside one of its
    // callbacks: the observer hears Cancelled now, unless it has heard the end, and nothing
    // after; the transfer stops at its next callback.
    void Release();

    static int MapResultCode(CURLcode result);

private:
    struct EasyCleanup
    {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    struct ListCleanup
    {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };

    friend std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* service);
    friend std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* service);

    static int ProgressCallback(void* service, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    // Where the requested bytes lie in the body of the response: how many body bytes come
    // before them, and how many there are (none: up to the end of the body).
    struct Span
    {
        std::uint64_t skip;
        boost::optional<std::uint64_t> count;
    };

    // The lines for the first origin, and without `originHeaders` for every other one.
    void SetHeaders(const std::vector<std::string>& headers, const std::vector<std::string>& originHeaders);
    static void AppendHeaders(std::unique_ptr<curl_slist, ListCleanup>& list,
                              const std::vector<std::string>& lines);
    // The lines of the request about to go to `origin`: the origin's own only to the first one.
    void ChooseHeaders(const std::string& origin);
    void SetupHandle();
    void SetupProxy();
    void SetupCredentials();
    void SetupRange();
    void SetupRequestBody();
    void SetupRequestMode();
    void SetupConnecting();
    // libcurl's pre-request function: runs once a connection is made or reused, before
    // anything of the request is sent on it.
    static int BeforeRequest(void* service, char* peerAddress, char* localAddress, int peerPort,
                             int localPort);
    bool AcceptRequest();
    bool IsTlsProxy() const;
    // A proxy's 407 that libcurl answers with the proxy credentials, or ends the transfer on.
    bool IsProxyChallenge(int status) const;
    CURLcode ReportedResult(CURLcode result) const;

    // Header handling (HeaderCallback.cpp).
    enum class HeadLine
    {
        Status,
        Field,
        End
    };
    std::size_t ReceiveHeader(const char* data, std::size_t size);
    HeadLine TrackHead(const std::string& line);
    bool NotifyHeader();
    bool AcceptStatus(int status);
    bool IsFollowedRedirect() const;
    void NoteLocation(const std::string& line);
    bool IsResourceOrOnTheWay() const;
    bool IsUndeliverable(const std::string& line) const;
    bool AnswersOtherRange(const std::string& line) const;
    bool AnswersPartOfWhole() const;
    bool HasOversizedLength(const std::string& line) const;
    bool ReadTotalSize(const std::string& line);

    // Body handling (WriteCallback.cpp).
    std::size_t ReceiveBody(const char* data, std::size_t size);
    void ApplyReceiveSpeed();
    long ReceiveBufferSize() const;
    std::size_t DeliverRange(const char* data, std::size_t size);
    bool Deliver(const char* data, std::size_t size);
    std::size_t Stop();
    // The observer threw: the transfer stops and ends with OtherError.
    std::size_t Fail();
    bool IsClipping() const;
    boost::optional<Span> LocateRange() const;
    bool IsRangeComplete() const;
    bool IsRangeReached() const;

    int FinalEvent(CURLcode result) const;
    void Notify(int eventCode, const boost::optional<CURLcode>& curlCode);
    void NotifyCancelled();

    std::unique_ptr<CURL, EasyCleanup> handle;
    // Set while a cancellable Perform runs.
    const std::atomic<bool>* cancelled = nullptr;
    boost::shared_ptr<IObserver> observer;
    ProxyInfo proxy;
    std::string url;
    std::string credentials;
    std::string user;
    std::string password;
    std::int64_t firstByte = -1;
    std::int64_t lastByte = -1;
    std::string rangeText;
    std::vector<char> requestBody;
    std::uint64_t bytesDelivered = 0;
    // The largest data event, as the observer asked.
    std::size_t blockSize = MaxBlockSize;
    // Body bytes passed over before the range starts, when the server sent the whole resource.
    std::uint64_t bytesSkipped = 0;
    bool finished = false;
    // Nothing more may reach the observer: it has had its terminal event, or it stopped the
    // transfer itself.
    bool observerDone = false;
    bool released = false;
    bool observerFailed = false;
    bool partialContent = false;
    bool sizeOnly = false;
    bool noBody = false;
    bool requestMode = false;
    bool post = false;
    // The response cannot be delivered as it is: the requested bytes cannot be told apart
    // in its body, or it announces a length that does not fit 64 bits.
    bool responseBroken = false;
    // A server's certificate was refused before anything was sent to it, for this reason
    // (PeerCertificateCheck's problem).
    bool peerRefused = false;
    long peerProblem = 0;
    // An earlier hop went over HTTPS: no later one may go over plain HTTP.
    bool secureChain = false;
    // A redirect from HTTPS to plain HTTP was refused before anything was sent.
    bool insecureRedirect = false;
    // A response's head has begun with its status line and its blank line has not come yet.
    bool headOpen = false;
    // The head of the current 3xx answer names where libcurl goes next.
    bool redirectNamed = false;
    long timeout;
    int httpStatus = 0;
    std::int64_t totalSize = 0;
    // Every request line of the client's.
    std::unique_ptr<curl_slist, ListCleanup> headerList;
    // With lines for the first origin only: the others, for requests elsewhere.
    bool originHeaders = false;
    std::unique_ptr<curl_slist, ListCleanup> hopHeaderList;
    // "scheme://host:port" of the first request, once it is about to go.
    boost::optional<std::string> firstOrigin;
    boost::optional<std::string> lastHeader;
};

} // namespace detail
} // namespace hftp
