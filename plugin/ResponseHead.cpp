/*
 * Gathers one HTTP response head line by line. A status line resets every field and reads the new
 * code, so when several heads arrive the last one wins. A blank line marks the head complete.
 * ETag, Last-Modified and Content-Range are kept; Validator prefers a strong ETag and otherwise
 * gives the date.
 */
#include "plugin/ResponseHead.h"

#include <algorithm>
#include <limits>

namespace {

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value of a header line with this name, without the white space around it; false when the
// line has another name.
bool FieldValue(const std::string& line, const std::string& name, std::string& value)
{
    // The name must match in any case, with the colon right after it; "ETag :" does not match.
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        !std::equal(name.begin(), name.end(), line.begin(),
                    [](char a, char b) { return AsciiLower(a) == AsciiLower(b); }))
        return false;
    const std::size_t first = line.find_first_not_of(" \t", name.size() + 1);
    const std::size_t last = line.find_last_not_of(" \t\r\n");
    // A value of only blanks gives an empty string.
    value = first == std::string::npos || last < first ? std::string() : line.substr(first, last - first + 1);
    return true;
}

int ReadStatus(const std::string& line)
{
    const std::size_t space = line.find(' ');
    // The three characters after the first space must be digits: "HTTP/1.1 206 Partial" gives 206,
    // anything else gives 0.
    if (space == std::string::npos || line.size() < space + 4)
        return 0;
    int status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status;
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
        status = ReadStatus(line);
        return;
    }
    if (line == "\r\n" || line == "\n") {
        complete = true;
        return;
    }
    std::string value;
    if (FieldValue(line, "ETag", value))
        etag = value;
    else if (FieldValue(line, "Last-Modified", value))
        lastModified = value;
    else if (FieldValue(line, "Content-Range", value))
        rangeStart = ReadRangeStart(value);
}

std::string ResponseHead::Validator() const
{
    // A weak ETag cannot ask for a range of the same version.
    if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"')
        return etag;
    return lastModified;
}

std::int64_t ReadRangeStart(const std::string& value)
{
    if (value.compare(0, 6, "bytes ") != 0)
        return -1;
    std::size_t i = value.find_first_not_of(' ', 6);
    if (i == std::string::npos || !IsDigit(value[i]))
        return -1;
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    std::int64_t start = 0;
    for (; i < value.size() && IsDigit(value[i]); ++i) {
        const int digit = value[i] - '0';
        // Refuses before the multiply would pass the int64 limit.
        if (start > (limit - digit) / 10)
            return -1;
        start = start * 10 + digit;
    }
    // The digits must be followed by '-'; otherwise the result is -1.
    return i < value.size() && value[i] == '-' ? start : -1;
}
