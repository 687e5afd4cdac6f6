/*
 * Keeps the values of one event exactly as the constructor receives them and returns them
 * unchanged through both views. The optional header and libcurl result are copied into the record,
 * while the data is kept only as a pointer. The system error number starts at 0 and is the one
 * value that SetOsError can change after construction.
 */
#include "hftp/DataChunk.h"

namespace hftp {

DataChunk::DataChunk(const char* data, std::uint32_t size, int eventCode, std::int64_t totalSize,
                     const boost::optional<std::string>& lastHeader,
                     const boost::optional<CURLcode>& curlCode, int httpCode)
    : data(data),
      size(size),
      eventCode(eventCode),
      totalSize(totalSize),
      httpCode(httpCode),
      lastHeader(lastHeader),
      curlCode(curlCode)
{
}

std::uint32_t DataChunk::GetSize() const
{
    return size;
}
const char* DataChunk::GetData() const
{
    return data;
}
std::int64_t DataChunk::GetTotalSize() const
{
    return totalSize;
}

int DataChunk::GetEventCode() const
{
    return eventCode;
}
int DataChunk::GetHttpCode() const
{
    return httpCode;
}
const boost::optional<std::string>& DataChunk::GetLastHeader() const
{
    return lastHeader;
}
const boost::optional<CURLcode>& DataChunk::GetCurlCode() const
{
    return curlCode;
}
long DataChunk::GetOsError() const
{
    return osError;
}

void DataChunk::SetOsError(long error)
{
    osError = error;
}

} // namespace hftp
