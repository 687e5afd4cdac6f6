#include "hftp/detail/HeaderCallback.h"

#include "hftp/DataChunk.h"
#include "hftp/EventCode.h"
#include "hftp/detail/Service.h"

#include <boost/optional.hpp>
#include <climits>
#include <cstdlib>
#include <string>

namespace hftp {
namespace detail {

namespace {

const std::string StatusMark = "HTTP/";
const std::string RangeName = "Content-Range:";
const std::string LengthName = "Content-Length:";

// Leading white space, an optional sign and the digits up to the first other character;
// 0 when there are none. Out-of-range values stop at the largest ones.
long long ReadNumber(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The status of a status line: the number after the first space that follows "HTTP/".
// False for any other line.
bool ReadStatus(const std::string& line, int& status)
{
    const std::size_t mark = line.find(StatusMark);
    if (mark == std::string::npos)
        return false;
    const std::size_t space = line.find(' ', mark);
    if (space == std::string::npos)
        return false;
    const std::size_t end = line.find(' ', space + 1);
    const std::size_t length = end == std::string::npos ? end : end - space - 1;
    const long long number = ReadNumber(line.substr(space + 1, length));
    status = number < INT_MIN || number > INT_MAX ? 0 : static_cast<int>(number);
    return true;
}

} // namespace

std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* service)
{
    Service& target = *static_cast<Service*>(service);
    // An exception must not travel through libcurl: a throwing observer stops the transfer.
    try
    {
        return target.ReceiveHeader(data, size * count);
    }
    catch (...)
    {
        return target.Stop();
    }
}

std::size_t Service::ReceiveHeader(const char* data, std::size_t size)
{
    lastHeader = std::string(data, size);
    if (finished)
        return size;
    const std::string& line = *lastHeader;
    int status = 0;
    if (ReadStatus(line, status))
        httpStatus = status;
    if (!NotifyHeader())
        return Stop();
    if (!requestMode && !AcceptStatus(status))
        return 0;
    if (IsFollowedRedirect() || !ReadTotalSize(line))
        return size;
    if (!sizeOnly || totalSize < 0)
        return size;
    finished = true;
    Notify(SizeKnown, boost::none);
    return 0;
}

bool Service::NotifyHeader()
{
    if (!observer)
        return true;
    DataChunk chunk(nullptr, 0, DataReceived, totalSize, lastHeader, boost::none, httpStatus);
    return observer->OnHeader(&chunk);
}

// Outside request mode an error status that libcurl let through ends the transfer here.
bool Service::AcceptStatus(int status)
{
    if (status == 206 && !sizeOnly)
        partialContent = true;
    if (status < 400)
        return true;
    finished = true;
    Notify(status == 404 ? NotFound : OtherError, boost::none);
    return false;
}

// Outside request mode a 3xx response is a redirect on the way to the resource: the size
// it announces is that of its own short body, not the resource's.
bool Service::IsFollowedRedirect() const
{
    return !requestMode && httpStatus >= 300 && httpStatus < 400;
}

// The total size comes from Content-Length, or after a 206 from the total of Content-Range.
bool Service::ReadTotalSize(const std::string& line)
{
    const std::string& name = partialContent ? RangeName : LengthName;
    const std::size_t found = line.find(name);
    if (found == std::string::npos)
        return false;
    std::size_t start = found + name.size();
    if (partialContent)
    {
        start = line.find('/', start);
        if (start == std::string::npos)
            return false;
        ++start;
    }
    totalSize = ReadNumber(line.substr(start));
    if (partialContent && lastByte == -1 && totalSize > 0)
        lastByte = totalSize - 1;
    return true;
}

} // namespace detail
} // namespace hftp
