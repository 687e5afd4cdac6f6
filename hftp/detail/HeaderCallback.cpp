#include "hftp/detail/HeaderCallback.h"

#include "hftp/DataChunk.h"
#include "hftp/EventCode.h"
#include "hftp/detail/Service.h"

#include <algorithm>
#include <boost/optional.hpp>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace hftp {
namespace detail {

namespace {

const std::string StatusMark = "HTTP/";
const std::string RangeName = "Content-Range";
const std::string LengthName = "Content-Length";
const std::string LocationName = "Location";

// Header names are ASCII tokens: compared without the C++ locales, which would weigh more
// than the rest of the plug-in.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(const std::string& line, const std::string& name)
{
    return line.size() >= name.size() &&
           std::equal(name.begin(), name.end(), line.begin(),
                      [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

// The value of a header line with this name: the name in any case at the line's start, then
// the colon. A name inside another line's value is not that line's name.
boost::optional<std::string> FieldValue(const std::string& line, const std::string& name)
{
    if (line.size() <= name.size() || line[name.size()] != ':' || !StartsWithNoCase(line, name))
        return boost::none;
    return line.substr(name.size() + 1);
}

bool IsBlankLine(const std::string& line)
{
    return line == "\r\n" || line == "\n";
}

// Leading white space, an optional sign and the digits up to the first other character;
// 0 when there are none. Out-of-range values stop at the largest ones.
long long ReadNumber(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

bool FitsNumber(const std::string& text)
{
    errno = 0;
    std::strtoll(text.c_str(), nullptr, 10);
    return errno != ERANGE;
}

// The first byte of "bytes FIRST-LAST/TOTAL"; false when the value has another form.
bool ReadRangeStart(const std::string& value, long long& start)
{
    const std::size_t unit = value.find_first_not_of(" \t");
    const std::size_t space = value.find_first_of(" \t", unit);
    const std::size_t first = value.find_first_not_of(" \t", space);
    if (first == std::string::npos || !std::isdigit(static_cast<unsigned char>(value[first])))
        return false;
    const std::size_t dash = value.find_first_not_of("0123456789", first);
    if (dash == std::string::npos || value[dash] != '-' || !FitsNumber(value.substr(first)))
        return false;
    start = ReadNumber(value.substr(first));
    return true;
}

// The number after the first space of a status line; 0 when it is not a number.
int ReadStatus(const std::string& line)
{
    const std::size_t space = line.find(' ');
    if (space == std::string::npos)
        return 0;
    const std::size_t end = line.find(' ', space + 1);
    const std::size_t length = end == std::string::npos ? end : end - space - 1;
    const long long number = ReadNumber(line.substr(space + 1, length));
    return number < INT_MIN || number > INT_MAX ? 0 : static_cast<int>(number);
}

// Whether the caller's own request header lines ask for a range.
bool AsksForRange(const curl_slist* lines)
{
    for (; lines; lines = lines->next)
        if (FieldValue(lines->data, "Range"))
            return true;
    return false;
}

} // namespace

std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* service)
{
    Service& target = *static_cast<Service*>(service);
    // An exception must not travel through libcurl: a throwing observer stops the transfer.
    try {
        return target.ReceiveHeader(data, size * count);
    } catch (...) {
        return target.Fail();
    }
}

std::size_t Service::ReceiveHeader(const char* data, std::size_t size)
{
    if (released)
        return 0;
    lastHeader = std::string(data, size);
    const HeadLine kind = TrackHead(*lastHeader);
    if (finished)
        return size;
    const std::string& line = *lastHeader;
    int status = 0;
    if (kind == HeadLine::Status) {
        status = ReadStatus(line);
        httpStatus = status;
        redirectNamed = false;
    }
    if (!NotifyHeader())
        return Stop();
    if (!requestMode && !AcceptStatus(status))
        return 0;
    if (kind == HeadLine::End && !requestMode && !IsResourceOrOnTheWay()) {
        finished = true;
        Notify(OtherError, boost::none);
        return 0;
    }
    if (IsFollowedRedirect()) {
        NoteLocation(line);
        return size;
    }
    // The size a proxy's 407 announces is that of its own body.
    if (IsProxyChallenge(httpStatus))
        return size;
    // Stopped with libcurl's write error, which the completion reports as TransferBroken.
    if (IsUndeliverable(line)) {
        responseBroken = true;
        finished = true;
        return 0;
    }
    if (!ReadTotalSize(line))
        return size;
    if (!sizeOnly || totalSize < 0)
        return size;
    finished = true;
    Notify(SizeKnown, boost::none);
    return 0;
}

// A head begins with a line starting "HTTP/" and ends with a blank line; like libcurl, only
// the first line of a head is read as a status line. libcurl ends a response cut inside its
// head without an error, so the head is complete only once its blank line has come.
Service::HeadLine Service::TrackHead(const std::string& line)
{
    if (!headOpen && line.compare(0, StatusMark.size(), StatusMark) == 0) {
        headOpen = true;
        return HeadLine::Status;
    }
    if (headOpen && IsBlankLine(line)) {
        headOpen = false;
        return HeadLine::End;
    }
    return HeadLine::Field;
}

bool Service::NotifyHeader()
{
    if (!observer)
        return true;
    DataChunk chunk(nullptr, 0, DataReceived, totalSize, lastHeader, boost::none, httpStatus);
    return observer->OnHeader(&chunk);
}

// Outside request mode an error status that libcurl let through ends the transfer here; but for
// a proxy's 407 libcurl itself either asks again with credentials, ignoring that answer's body,
// or ends the transfer with its HTTP error.
bool Service::AcceptStatus(int status)
{
    if (status == 206 && !sizeOnly)
        partialContent = true;
    if (status < 400 || IsProxyChallenge(status))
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

// libcurl follows a 3xx answer whose first Location is not empty.
void Service::NoteLocation(const std::string& line)
{
    const boost::optional<std::string> value = FieldValue(line, LocationName);
    if (value && !redirectNamed)
        redirectNamed = value->find_first_not_of(" \t\r\n\v\f") != std::string::npos;
}

// At the end of a head, outside request mode: only a 2xx answer is the resource. libcurl goes
// on after a 3xx it follows, a proxy's 407 it answers and an interim 1xx; a 101 it did not ask
// for is final.
bool Service::IsResourceOrOnTheWay() const
{
    if ((httpStatus >= 200 && httpStatus < 300) || IsProxyChallenge(httpStatus))
        return true;
    if (httpStatus >= 300 && httpStatus < 400)
        return redirectNamed;
    return httpStatus >= 100 && httpStatus < 200 && httpStatus != 101;
}

bool Service::IsUndeliverable(const std::string& line) const
{
    return AnswersPartOfWhole() || AnswersOtherRange(line) || HasOversizedLength(line);
}

// A partial answer to a request for the whole resource: its bytes would be delivered as all
// of it.
bool Service::AnswersPartOfWhole() const
{
    return partialContent && !IsClipping() && !AsksForRange(headerList.get());
}

// A partial answer that names another first byte than the one asked for: its bytes would be
// delivered as the asked ones.
bool Service::AnswersOtherRange(const std::string& line) const
{
    if (!partialContent || !IsClipping() || firstByte < 0)
        return false;
    const boost::optional<std::string> value = FieldValue(line, RangeName);
    long long start = 0;
    return value && ReadRangeStart(*value, start) && start != firstByte;
}

// libcurl reads the body of a length beyond 64 bits up to the connection's end and calls it
// complete, however short it is.
bool Service::HasOversizedLength(const std::string& line) const
{
    if (partialContent)
        return false;
    const boost::optional<std::string> value = FieldValue(line, LengthName);
    return value && !FitsNumber(*value);
}

// The total size comes from Content-Length, or after a 206 from the total of Content-Range.
bool Service::ReadTotalSize(const std::string& line)
{
    const boost::optional<std::string> value = FieldValue(line, partialContent ? RangeName : LengthName);
    if (!value)
        return false;
    std::size_t start = 0;
    if (partialContent) {
        start = value->find('/');
        if (start == std::string::npos)
            return false;
        ++start;
    }
    totalSize = ReadNumber(value->substr(start));
    if (partialContent && lastByte == -1 && totalSize > 0)
        lastByte = totalSize - 1;
    return true;
}

} // namespace detail
} // namespace hftp
