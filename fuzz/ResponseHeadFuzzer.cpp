// Head lines as a server could send them, across redirects: the validator offered for a resume
// is a strong ETag or the Last-Modified date of the last answer, and a range start is read only
// from "bytes FIRST-..." with FIRST a number that fits.
#include "fuzz/Require.h"
#include "plugin/transfer/ResponseHead.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

namespace {

using namespace corvane;

const char* const Starts[] = {
    "HTTP/1.1 206 Partial Content\r\n",
    "HTTP/1.1 301 Moved\r\n",
    "\r\n",
    "\n",
    "ETag: ",
    "etag:",
    "ETag:\"x\"",
    "ETag: W/\"x\"",
    "Last-Modified: ",
    "LAST-MODIFIED:",
    "Content-Range: ",
    "content-range:bytes ",
    "bytes ",
    "bytes */100",
    "Content-Length: 5",
    "X: y",
};

// What ReadRangeStart must answer, read digit by digit.
std::int64_t ExpectedRangeStart(const std::string& value)
{
    if (value.compare(0, 6, "bytes ") != 0)
        return -1;
    std::size_t at = value.find_first_not_of(' ', 6);
    if (at == std::string::npos || value[at] < '0' || value[at] > '9')
        return -1;
    std::int64_t start = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        const int digit = value[at] - '0';
        if (start > (INT64_MAX - digit) / 10)
            return -1;
        start = start * 10 + digit;
    }
    return at < value.size() && value[at] == '-' ? start : -1;
}

std::string Line(FuzzedDataProvider& input)
{
    std::string line = input.ConsumeBool() ? input.PickValueInArray(Starts) : std::string();
    line += input.ConsumeRandomLengthString(64);
    if (input.ConsumeBool())
        line += "\r\n";
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string value = Line(input);
    const std::int64_t start = ReadRangeStart(value);
    Require(start == ExpectedRangeStart(value), "a range start other than the value's first byte");

    ResponseHead head;
    const int lines = input.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < lines && input.remaining_bytes() > 0; ++i) {
        const std::string line = Line(input);
        head.Read(line);
        if (line.compare(0, 5, "HTTP/") == 0)
            Require(!head.IsComplete() && head.RangeStart() == -1 && head.Validator().empty(),
                    "a status line did not start the head afresh");
    }
    const std::string& validator = head.Validator();
    Require(head.RangeStart() >= -1, "a negative range start");
    Require(validator.empty() || validator.find_first_of(" \t", validator.size() - 1) == std::string::npos,
            "a validator with white space after it");
    Require(validator.empty() || (validator.front() != ' ' && validator.front() != '\t'),
            "a validator with white space before it");
    return 0;
}
