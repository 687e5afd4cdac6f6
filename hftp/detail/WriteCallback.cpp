#include "hftp/detail/WriteCallback.h"

#include "hftp/DataChunk.h"
#include "hftp/EventCode.h"
#include "hftp/detail/Service.h"

#include <algorithm>

namespace hftp {
namespace detail {

std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* service)
{
    Service& target = *static_cast<Service*>(service);
    // An exception must not travel through libcurl: a throwing observer stops the transfer.
    try {
        return target.ReceiveBody(data, size * count);
    } catch (...) {
        return target.Fail();
    }
}

// Answers how many bytes were taken; fewer than `size` makes libcurl stop with its write error.
std::size_t Service::ReceiveBody(const char* data, std::size_t size)
{
    if (released)
        return 0;
    if (finished || !observer)
        return size;
    if (IsClipping())
        return DeliverRange(data, size);
    return Deliver(data, size) ? size : Stop();
}

// Asked before every block, so that a new limit holds from the next read on.
void Service::ApplyReceiveSpeed()
{
    const curl_off_t limit = observer->GetMaxReceiveSpeed();
    curl_easy_setopt(handle.get(), CURLOPT_MAX_RECV_SPEED_LARGE, limit);
}

// Under a receive speed limit a whole large buffer would arrive at once and then be paid for
// with a long pause; reads of one second's worth keep the pace even.
long Service::ReceiveBufferSize() const
{
    if (!observer)
        return LargestReceiveBuffer;
    const std::uint64_t limit = observer->GetMaxReceiveSpeed();
    if (limit == 0)
        return LargestReceiveBuffer;
    return static_cast<long>(std::clamp<std::uint64_t>(limit, MaxBlockSize, LargestReceiveBuffer));
}

// Passes over the body bytes before the range, delivers the range's bytes and stops once
// the range is complete.
std::size_t Service::DeliverRange(const char* data, std::size_t size)
{
    const boost::optional<Span> span = LocateRange();
    if (!span) {
        responseBroken = true;
        return 0;
    }
    const std::uint64_t before = span->skip > bytesSkipped ? span->skip - bytesSkipped : 0;
    const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(size, before));
    bytesSkipped += skip;
    std::size_t length = size - skip;
    if (span->count)
        length = static_cast<std::size_t>(std::min<std::uint64_t>(length, *span->count - bytesDelivered));
    if (length == 0)
        return skip == size ? size : 0;
    if (!Deliver(data + skip, length))
        return Stop();
    bytesDelivered += length;
    return skip + length;
}

// libcurl hands over whole large reads: one data event per block of at most the observer's
// largest; false when the observer said stop.
bool Service::Deliver(const char* data, std::size_t size)
{
    if (sizeOnly)
        return true;
    for (std::size_t offset = 0; offset < size; offset += blockSize) {
        ApplyReceiveSpeed();
        const std::size_t block = std::min(blockSize, size - offset);
        DataChunk chunk(data + offset, static_cast<std::uint32_t>(block), DataReceived, totalSize, lastHeader,
                        boost::none, httpStatus);
        // The observer may have released the service during the previous block.
        if (observerDone || !observer->OnEvent(&chunk, &chunk))
            return false;
    }
    return true;
}

// The observer or the engine has ended the transfer: nothing more is reported, also not
// when the service is destroyed.
std::size_t Service::Stop()
{
    finished = true;
    observerDone = true;
    return 0;
}

bool Service::IsClipping() const
{
    return !sizeOnly && !rangeText.empty();
}

// A partial answer starts with the requested bytes; an answer with the whole resource
// has them at their offset. A range whose place cannot be told gives none.
boost::optional<Service::Span> Service::LocateRange() const
{
    if (firstByte < 0) {
        if (!partialContent)
            return boost::none;
        return Span{0, static_cast<std::uint64_t>(lastByte)};
    }
    const std::uint64_t skip = partialContent ? 0 : static_cast<std::uint64_t>(firstByte);
    if (lastByte < 0)
        return Span{skip, boost::none};
    if (lastByte < firstByte)
        return boost::none;
    return Span{skip, static_cast<std::uint64_t>(lastByte) - static_cast<std::uint64_t>(firstByte) + 1};
}

bool Service::IsRangeComplete() const
{
    const boost::optional<Span> span = LocateRange();
    return span && span->count && bytesDelivered == *span->count;
}

bool Service::IsRangeReached() const
{
    const boost::optional<Span> span = LocateRange();
    return span && bytesSkipped >= span->skip;
}

} // namespace detail
} // namespace hftp
