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
    // The system's error number of the failure, where one is known: the connection's, as libcurl
    // saw it (a refused connection's, for example), or what is wrong with a certificate the
    // library refused itself (CRYPT_E_REVOKED, CERT_E_UNTRUSTEDROOT, CERT_E_EXPIRED,
    // CERT_E_CN_NO_MATCH). 0 when there is none, and outside a terminal event.
    virtual long GetOsError() const { return 0; }
};

} // namespace hftp
