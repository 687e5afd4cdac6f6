#pragma once

#include <string>

namespace hftp {

// Proxy settings for one service. A proxy is used only when `host` is not empty; then
// `address` and `credentials` go to libcurl as they are, in the forms libcurl documents
// (credentials only when not empty; those in the address count otherwise).
// `port`, `user` and `password` are carried for whoever fills the record.
struct ProxyInfo
{
    int type = 0;
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
    std::string address;
    std::string credentials;
    // The methods the proxy may ask credentials for, as libcurl's CURLAUTH_ bits; 0 leaves
    // libcurl's default, Basic. Negotiate (and NTLM, where libcurl has it) with the credentials
    // ":" uses the logged-on user's own, through SSPI. Given credentials let libcurl answer the
    // proxy's 407; the transfer fails on a 407 only once libcurl gives up.
    unsigned long authMethods = 0;
};

} // namespace hftp
