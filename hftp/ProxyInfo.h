#pragma once

#include <string>

namespace hftp {

// Proxy settings for one service. A proxy is used only when `host` is not empty; then
// `address` and `credentials` go to libcurl as they are, in the forms libcurl documents.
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
};

} // namespace hftp
