#pragma once

#include "hftp/IDataAccessor.h"
#include "hftp/IDownloadStatus.h"

#include <boost/optional.hpp>
#include <cstdint>
#include <curl/curl.h>
#include <string>

namespace hftp {

// The record of one event, built on the stack for one observer call. It does not own
// the bytes it points to.
class DataChunk : public IDataAccessor, public IDownloadStatus
{
public:
    DataChunk(const char* data, std::uint32_t size, int eventCode, std::int64_t totalSize,
              const boost::optional<std::string>& lastHeader, const boost::optional<CURLcode>& curlCode,
              int httpCode);

    std::uint32_t GetSize() const override;
    const char* GetData() const override;
    std::int64_t GetTotalSize() const override;

    int GetEventCode() const override;
    int GetHttpCode() const override;
    const boost::optional<std::string>& GetLastHeader() const override;
    const boost::optional<CURLcode>& GetCurlCode() const override;
    long GetOsError() const override;

    void SetOsError(long error);

private:
    const char* data;
    std::uint32_t size;
    int eventCode;
    std::int64_t totalSize;
    int httpCode;
    boost::optional<std::string> lastHeader;
    boost::optional<CURLcode> curlCode;
    long osError = 0;
};

} // namespace hftp
