#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include "hftp/HeaderLines.h"

#include "plugin/proxy/ProxyChoice.h"

namespace corvane {

// How the downloads of one command reach their servers. A record left as it is asks for what
// HTTPDownload does: no proxy, no request lines of its own, the 60 s stall limit also bounding
// each connection.
struct DownloadOptions
{
    ProxyUse proxyUse = ProxyUse::Direct;
    // For ProxyUse::Given: "scheme://[user:password@]host[:port]".
    std::wstring proxy;
    // A transfer that moves less than 1 byte per second for this long is given up: a server
    // or proxy that stops sending while the network check still passes would otherwise hold
    // the installer for ever.
    int stallSeconds = 60;
    // Seconds for each connection, from the name lookup to the request; 0: the stall limit.
    int connectSeconds = 0;
    // Empty: no such request line.
    std::wstring userAgent;
    std::wstring referer;
    // Request header lines of the script's own, "Name: value": they go only to the scheme, host
    // and port of the address they were given with.
    std::vector<std::wstring> headers;
    // Lines an attempt adds of its own (asking for the rest of a body), for wherever the address leads.
    std::vector<std::wstring> attemptLines;
    // Attempts in a row that may end without the file growing before a broken download is
    // given up; 0: none is tried again.
    unsigned retries = 0;
    // The digest the whole body must have, under the system's name of its algorithm ("SHA256",
    // "SHA1", "MD5"); empty: the body is not checked.
    std::wstring digestAlgorithm;
    std::vector<unsigned char> digest;
    // The request is a POST of this body, also an empty one.
    bool post = false;
    std::string postBody;
    // Nonzero: the body is kept in memory, at most this many bytes, and no file is written.
    std::size_t textLimit = 0;
    // How many of a command's downloads run at once, 1 to 16.
    unsigned parallel = 1;
    // The system's proxy choices the downloads of one command share; null: each asks anew.
    boost::shared_ptr<ProxyMemo> proxyMemo;
};

// What a `Download` command starts from before its options apply.
DownloadOptions CommandDefaults();

// The request header lines the options ask for, and where each may go.
hftp::HeaderLines RequestLines(const DownloadOptions& options);

} // namespace corvane
