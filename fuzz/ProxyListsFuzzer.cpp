// Proxy lists, bypass lists and proxy addresses as the user's settings, a configuration script
// or a script's /PROXY could give them: the proxy picked is one the list names, in a form
// libcurl reads; a bypass list keeps its own rules; an address that reads has a host and keeps
// no credentials in the address libcurl gets.
#include "fuzz/Require.h"
#include "plugin/proxy/ProxyAddress.h"
#include "plugin/proxy/ProxyList.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

namespace {

using namespace corvane;

const wchar_t* const Pieces[] = {
    L"http=",
    L"https=",
    L"socks=",
    L"ftp=",
    L"HTTP=",
    L"http://",
    L"https://",
    L"socks5://",
    L"socks4a://",
    L"socks5h://",
    L"://",
    L"127.0.0.1",
    L":3128",
    L"[::1]",
    L"[",
    L"]",
    L"@",
    L"user:pa%3Ass@",
    L"%",
    L";",
    L",",
    L" ",
    L"\t",
    L"\r\n",
    L"*",
    L"*.",
    L"<local>",
    L"localhost",
    L"Example.TEST",
    L".",
    L"/",
    L"?",
    L"#",
    L"=",
    L":",
};

// Text made of the lists' own pieces, with any character now and then.
std::wstring Text(FuzzedDataProvider& input)
{
    std::wstring text;
    const int pieces = input.ConsumeIntegralInRange(0, 16);
    for (int i = 0; i < pieces && input.remaining_bytes() > 0; ++i) {
        if (input.ConsumeIntegralInRange(0, 3) != 0)
            text += input.PickValueInArray(Pieces);
        else
            text += static_cast<wchar_t>(input.ConsumeIntegral<std::uint16_t>());
    }
    return text;
}

bool StartsWith(const std::wstring& text, const std::wstring& start)
{
    return text.compare(0, start.size(), start) == 0;
}

void CheckPick(const std::wstring& list, const std::wstring& scheme)
{
    const std::wstring proxy = PickProxy(list, scheme);
    if (proxy.empty())
        return;
    const std::wstring prefix = StartsWith(proxy, L"http://") ? L"http://" : L"socks4a://";
    Require(StartsWith(proxy, prefix), "a picked proxy in neither form libcurl reads");
    const std::wstring named = proxy.substr(prefix.size());
    Require(!named.empty() && list.find(named) != std::wstring::npos,
            "a picked proxy the list does not name");
    Require(named.find_first_of(L"; \t\r\n") == std::wstring::npos, "a picked proxy holding a separator");
}

void CheckBypass(const std::wstring& list, const std::wstring& host)
{
    const bool bypassed = Bypasses(list, host);
    Require(!bypassed || !list.empty(), "an empty bypass list bypassed a host");
    Require(Bypasses(list + L";*", host), "* does not bypass every host");
    if (!host.empty() && host.find_first_of(L";, \t\r\n") == std::wstring::npos &&
        host.find(L"://") == std::wstring::npos && host != L"<local>")
        Require(Bypasses(host + L" " + list, host), "a host's own name does not bypass it");
}

void CheckAddress(const std::wstring& address)
{
    const std::wstring host = AddressHost(address);
    Require(host.find_first_of(L"/?#@") == std::wstring::npos, "a host holding a path, query or user part");
    hftp::ProxyInfo info;
    info.host = "untouched";
    if (!ReadProxyAddress(address, info)) {
        Require(info.host == "untouched", "a refused address changed the settings");
        return;
    }
    Require(!info.host.empty(), "a proxy without a host");
    const std::size_t start = info.address.find("://");
    Require(start != std::string::npos, "a proxy address without its scheme");
    const std::string authority = info.address.substr(0, info.address.find_first_of("/?#", start + 3));
    Require(authority.find('@', start + 3) == std::string::npos, "credentials left in the proxy's address");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::wstring scheme = input.ConsumeBool() ? L"http" : L"https";
    const std::wstring list = Text(input);
    const std::wstring host = Text(input);
    const std::wstring address = Text(input);
    CheckPick(list, scheme);
    CheckBypass(list, host);
    CheckAddress(address);
    AddressScheme(address);
    return 0;
}
