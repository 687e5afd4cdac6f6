#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// What a download needs to know about the head of the answer under way to resume it later or
// to append to what it has: read line by line as they arrive; a status line starts afresh, so
// after redirects it describes the last answer (whose status the transfer library reads).
class ResponseHead
{
public:
    void Read(const std::string& line);

    // The head's blank line has come.
    bool IsComplete() const { return complete; }
    // The first byte a 206 answer carries, from its Content-Range; -1 when none could be read.
    std::int64_t RangeStart() const { return rangeStart; }
    // What may ask for the rest of this version with If-Range: a strong ETag, else the
    // Last-Modified date; empty when the answer has neither.
    const std::string& Validator() const;
    // The Content-Type value; empty when the answer has none.
    const std::string& ContentType() const { return contentType; }

private:
    bool complete = false;
    std::int64_t rangeStart = -1;
    std::string etag;
    std::string lastModified;
    std::string contentType;
};

// The first byte of a Content-Range value "bytes FIRST-LAST/TOTAL"; -1 for any other form.
std::int64_t ReadRangeStart(const std::string& value);

} // namespace corvane
