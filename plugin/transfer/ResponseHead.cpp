#include "plugin/transfer/ResponseHead.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace corvane {

namespace {

// The value of a header line with this name (any case), without the white space around it;
// false when the line has another name.
bool FieldValue(const std::string& line, const char* name, std::size_t length, std::string& value)
{
    if (line.size() <= length || line[length] != ':' || _strnicmp(line.c_str(), name, length) != 0)
        return false;
    const std::size_t first = line.find_first_not_of(" \t", length + 1);
    const std::size_t last = line.find_last_not_of(" \t\r\n");
    if (first == std::string::npos || last < first)
        value.clear();
    else
        value.assign(line, first, last - first + 1);
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

void ResponseHead::Read(const std::string& line)
{
    if (line.compare(0, 5, "HTTP/") == 0) {
        *this = ResponseHead();
        return;
    }
    if (line == "\r\n" || line == "\n") {
        complete = true;
        return;
    }
    std::string value;
    if (FieldValue(line, "ETag", 4, value))
        etag = value;
    else if (FieldValue(line, "Last-Modified", 13, value))
        lastModified = value;
    else if (FieldValue(line, "Content-Range", 13, value))
        rangeStart = ReadRangeStart(value);
    else if (FieldValue(line, "Content-Type", 12, value))
        contentType = value;
}

const std::string& ResponseHead::Validator() const
{
    // A weak ETag cannot ask for a range of the same version.
    return etag.size() >= 2 && etag.front() == '"' && etag.back() == '"' ? etag : lastModified;
}

std::int64_t ReadRangeStart(const std::string& value)
{
    const std::size_t first = value.find_first_not_of(' ', 6);
    if (value.compare(0, 6, "bytes ") != 0 || first == std::string::npos || !IsDigit(value[first]))
        return -1;
    char* end = nullptr;
    errno = 0;
    const long long start = std::strtoll(value.c_str() + first, &end, 10);
    return errno == 0 && *end == '-' ? start : -1;
}

} // namespace corvane
