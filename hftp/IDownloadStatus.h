#pragma once

#include <boost/optional.hpp>
#include <curl/curl.h>
#include <string>

namespace hftp {

// The status view of one event: valid only during the observer call that received it.
class IDownloadStatus
{
public:
    virtual ~IDownloadStatus() {}

    virtual int GetEventCode() const = 0;
    // Status of the last status line received; 0 before the first one.
    virtual int GetHttpCode() const = 0;
    // The last response header line exactly as received, line end included.
    virtual const boost::optional<std::string>& GetLastHeader() const = 0;
    // Set only on a terminal event produced from libcurl's result.
    virtual const boost::optional<CURLcode>& GetCurlCode() const = 0;
    // The system's error number of the connection's last failure, as libcurl saw it (a refused
    // connection's, for example); 0 when there is none or outside a terminal event.
    virtual long GetOsError() const { return 0; }
};

} // namespace hftp
