// Feeds a live Service's header and write handlers arbitrary sequences of header lines and
// body blocks the way libcurl calls them, then ends the transfer with an arbitrary libcurl
// result or destroys it early, and checks everything the observer hears: data blocks of 1
// to 4096 bytes taken in order and without gaps from the block being handed over, nothing
// after a terminal event or a stop, never more bytes than a closed range asks for, and
// exactly one terminal event unless the observer stopped the transfer by its answer (a throw
// ends it with OtherError).
#include "fuzz/Require.h"
#include "hftp/EventCode.h"
#include "hftp/ProxyInfo.h"
#include "hftp/detail/HeaderCallback.h"
#include "hftp/detail/Service.h"
#include "hftp/detail/WriteCallback.h"

#include <boost/make_shared.hpp>
#include <boost/optional.hpp>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using hftp::detail::Service;

// What the transfer is being handed right now, for the observer to check against.
struct Feed
{
    std::string line;
    const char* block = nullptr;
    std::size_t size = 0;
    // Position of the block's first byte in the whole body stream.
    std::uint64_t offset = 0;
};

// The body bytes every block is cut from; their values do not matter to the engine.
const std::vector<char> BodyBytes(70000, 'b');

class CheckingObserver : public hftp::IObserver
{
public:
    CheckingObserver(FuzzedDataProvider& input, const Feed& feed, bool sizeOnly,
                     boost::optional<std::uint64_t> rangeCount)
        : input(input),
          feed(feed),
          sizeOnly(sizeOnly),
          rangeCount(rangeCount),
          speed(input.ConsumeIntegral<std::uint32_t>())
    {
    }

    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override
    {
        Require(terminals == 0, "an event after the terminal event");
        const int code = status->GetEventCode();
        Require(!threw || code == hftp::OtherError, "an event but OtherError after the observer threw");
        Require(!stopped || threw, "an event after the observer stopped the transfer");
        if (code == hftp::DataReceived)
            return OnData(*data);
        Require(code >= hftp::SizeKnown && code <= hftp::NotFound && code != hftp::Stopped,
                "a terminal event with an unknown code");
        Require(!data->GetData() && data->GetSize() == 0, "a terminal event with data");
        Require(code != hftp::SizeKnown || sizeOnly, "SizeKnown outside a size query");
        ++terminals;
        return true;
    }

    bool OnHeader(hftp::IDownloadStatus* status) override
    {
        Require(!stopped, "a header after the observer stopped the transfer");
        Require(terminals == 0, "a header after the terminal event");
        Require(status->GetEventCode() == hftp::DataReceived, "a header notification with an event code");
        Require(status->GetLastHeader() && *status->GetLastHeader() == feed.line,
                "a header notification without the line being handled");
        return Answer();
    }

    std::uint32_t GetMaxReceiveSpeed() override { return speed; }

    int terminals = 0;
    bool stopped = false;
    bool threw = false;

private:
    bool OnData(const hftp::IDataAccessor& data)
    {
        Require(!sizeOnly, "data in a size query");
        const std::uint32_t size = data.GetSize();
        Require(size > 0 && size <= Service::MaxBlockSize, "a data block of 0 or more than 4096 bytes");
        Require(data.GetData() >= feed.block && data.GetData() + size <= feed.block + feed.size,
                "a data block outside the bytes handed over");
        const std::uint64_t offset = feed.offset + static_cast<std::uint64_t>(data.GetData() - feed.block);
        Require(delivered == 0 || offset == next, "a gap or an overlap between data blocks");
        next = offset + size;
        delivered += size;
        Require(!rangeCount || delivered <= *rangeCount, "more bytes than the range asks for");
        return Answer();
    }

    // Mostly go on; now and then stop the transfer, by answer or by exception.
    bool Answer()
    {
        const std::uint8_t pick = input.ConsumeIntegral<std::uint8_t>();
        if (pick == 0xFF) {
            stopped = threw = true;
            throw std::runtime_error("observer failure");
        }
        stopped = pick == 0xFE;
        return !stopped;
    }

    FuzzedDataProvider& input;
    const Feed& feed;
    const bool sizeOnly;
    const boost::optional<std::uint64_t> rangeCount;
    const std::uint32_t speed;
    std::uint64_t delivered = 0;
    std::uint64_t next = 0;
};

// Small bounds most of the time, any 64-bit value now and then.
std::int64_t Bound(FuzzedDataProvider& input)
{
    if (input.ConsumeBool())
        return input.ConsumeIntegralInRange<std::int64_t>(-3, 300);
    return input.ConsumeIntegral<std::int64_t>();
}

std::string Number(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return std::to_string(input.ConsumeIntegralInRange(-3, 1000));
    case 1:
        return std::to_string(input.ConsumeIntegral<std::int64_t>());
    case 2:
        return std::string(input.ConsumeIntegralInRange(19, 40), '9');
    default:
        return input.ConsumeRandomLengthString(24);
    }
}

std::string HeaderLine(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return "HTTP/1.1 " + Number(input) + " Reason\r\n";
    case 1:
        return "Content-Length: " + Number(input) + "\r\n";
    case 2:
        return "Content-Range: bytes " + Number(input) + "-" + Number(input) + "/" + Number(input) + "\r\n";
    case 3:
        return "\r\n";
    case 4:
        return "Connection: CLOSE\r\n";
    case 5:
        return input.ConsumeRandomLengthString(300) + "\r\n";
    default:
        return input.ConsumeRandomLengthString(300);
    }
}

CURLcode Result(FuzzedDataProvider& input)
{
    static const CURLcode common[] = {
        CURLE_OK,         CURLE_PARTIAL_FILE,   CURLE_OPERATION_TIMEDOUT, CURLE_ABORTED_BY_CALLBACK,
        CURLE_RECV_ERROR, CURLE_COULDNT_CONNECT};
    if (input.ConsumeBool())
        return input.PickValueInArray(common);
    CURLcode result = static_cast<CURLcode>(input.ConsumeIntegralInRange(0, 100));
    // libcurl reports its write error only after a handler took fewer bytes than it was given.
    return result == CURLE_WRITE_ERROR ? CURLE_OK : result;
}

std::unique_ptr<Service> NewService(FuzzedDataProvider& input, int form, std::int64_t first,
                                    std::int64_t last, const boost::shared_ptr<hftp::IObserver>& observer)
{
    const std::string url = "http://127.0.0.1:1/fuzz";
    const hftp::ProxyInfo proxy;
    switch (form) {
    case 0:
        return std::unique_ptr<Service>(new Service(url, observer, proxy, "", "", 0, {"X-Fuzz: 1"}));
    case 1:
        return std::unique_ptr<Service>(
            new Service(input.ConsumeBool(), url, observer, proxy, "", "", 0, "body", {}));
    case 2:
        return std::unique_ptr<Service>(new Service(url, first, last, observer, proxy, "", "", 0));
    case 3:
        return std::unique_ptr<Service>(new Service(url, std::string("text"), observer, proxy, "", "", 0));
    default:
        return std::unique_ptr<Service>(
            new Service(url, std::vector<unsigned char>{1, 2, 3}, observer, proxy, "", "", 0));
    }
}

// What a closed range lets through at most, when the range form asks for one.
boost::optional<std::uint64_t> RangeCount(int form, std::int64_t first, std::int64_t last)
{
    if (form != 2 || (first == 0 && last == 0))
        return boost::none;
    if (first >= 0 && last >= first)
        return static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first) + 1;
    if (first < 0 && last >= 0)
        return static_cast<std::uint64_t>(last);
    return boost::none;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const int form = input.ConsumeIntegralInRange(0, 4);
    const std::int64_t first = Bound(input);
    const std::int64_t last = Bound(input);
    const bool sizeOnly = form == 2 && first == 0 && last == 0;
    Feed feed;
    const boost::shared_ptr<CheckingObserver> observer =
        boost::make_shared<CheckingObserver>(input, feed, sizeOnly, RangeCount(form, first, last));
    const bool withObserver = input.ConsumeIntegralInRange(0, 15) != 0;
    std::unique_ptr<Service> service =
        NewService(input, form, first, last, withObserver ? observer : boost::shared_ptr<CheckingObserver>());

    bool running = true;
    while (running && input.remaining_bytes() > 0) {
        std::size_t taken = 0;
        std::size_t given = 0;
        if (input.ConsumeBool()) {
            feed.line = HeaderLine(input);
            if (feed.line.empty())
                continue;
            given = feed.line.size();
            taken = hftp::detail::HeaderCallback(&feed.line[0], 1, given, service.get());
        } else {
            feed.offset += feed.size;
            feed.size = input.ConsumeIntegralInRange<std::size_t>(0, BodyBytes.size());
            feed.block = BodyBytes.data();
            given = feed.size;
            taken = hftp::detail::WriteCallback(const_cast<char*>(feed.block), 1, given, service.get());
        }
        Require(taken <= given, "a handler took more bytes than it was given");
        running = taken == given;
    }
    const bool completes = !running || input.ConsumeBool();
    if (completes)
        service->OnCompleted(running ? Result(input) : CURLE_WRITE_ERROR);
    service.reset();

    Require(observer->terminals <= 1, "more than one terminal event");
    Require(!withObserver || observer->stopped || observer->terminals == 1,
            "no terminal event although the observer never stopped the transfer");
    Require(!withObserver || !observer->threw || observer->terminals == 1,
            "no terminal event after the observer threw");
    return 0;
}
