#include "plugin/proxy/ProxyAddress.h"

#include <new>

#include <curl/curl.h>

#include "plugin/proxy/ProxyList.h"
#include "tools/StringTools.h"

namespace corvane {

namespace {

struct ProxyScheme
{
    const wchar_t* name;
    curl_proxytype type;
};

const ProxyScheme ProxySchemes[] = {
    {L"http", CURLPROXY_HTTP},       {L"https", CURLPROXY_HTTPS},   {L"socks4", CURLPROXY_SOCKS4},
    {L"socks4a", CURLPROXY_SOCKS4A}, {L"socks5", CURLPROXY_SOCKS5}, {L"socks5h", CURLPROXY_SOCKS5_HOSTNAME},
};

const ProxyScheme* FindScheme(const std::wstring& name)
{
    for (const ProxyScheme& scheme : ProxySchemes)
        if (name == scheme.name)
            return &scheme;
    return nullptr;
}

std::string Decoded(const std::string& text)
{
    int size = 0;
    char* decoded = curl_easy_unescape(nullptr, text.c_str(), static_cast<int>(text.size()), &size);
    if (!decoded)
        throw std::bad_alloc();
    const std::string copy(decoded, size);
    curl_free(decoded);
    return copy;
}

// Takes "user:password@" out of `address` and answers it as libcurl's "user:password"; false when
// the user's name holds a colon, which that form cannot carry.
bool TakeCredentials(std::wstring& address, std::string& credentials)
{
    const std::size_t start = address.find(L"://") + 3;
    const std::size_t at = address.substr(0, address.find_first_of(L"/?#", start)).rfind(L'@');
    if (at == std::wstring::npos)
        return true;
    std::string userInfo;
    Tools::StringTools::WideToUtf8(address.substr(start, at - start), userInfo);
    address.erase(start, at + 1 - start);
    const std::size_t colon = userInfo.find(':');
    const std::string user = Decoded(userInfo.substr(0, colon));
    const std::string password =
        colon == std::string::npos ? std::string() : Decoded(userInfo.substr(colon + 1));
    credentials = user + ":" + password;
    return user.find(':') == std::string::npos;
}

} // namespace

bool ReadProxyAddress(const std::wstring& address, hftp::ProxyInfo& info)
{
    const ProxyScheme* scheme = FindScheme(AddressScheme(address));
    const std::wstring host = AddressHost(address);
    // libcurl's texts end at a NUL: one inside could leave the host empty, and that means no proxy.
    if (!scheme || host.empty() || address.find(L'\0') != std::wstring::npos)
        return false;
    hftp::ProxyInfo read;
    read.type = scheme->type;
    std::wstring plain = address.find(L"://") == std::wstring::npos ? L"http://" + address : address;
    // libcurl takes credentials in the address for a proxy's 407 only when they are given apart.
    if (!TakeCredentials(plain, read.credentials) || !Tools::StringTools::WideToUtf8(host, read.host) ||
        !Tools::StringTools::WideToUtf8(plain, read.address))
        return false;
    const bool http = read.type == CURLPROXY_HTTP || read.type == CURLPROXY_HTTPS;
    if (!read.credentials.empty())
        read.authMethods = CURLAUTH_ANY;
    else if (http) {
        read.credentials = ":";
        read.authMethods = CURLAUTH_NTLM | CURLAUTH_NEGOTIATE;
    }
    info = read;
    return true;
}

} // namespace corvane
