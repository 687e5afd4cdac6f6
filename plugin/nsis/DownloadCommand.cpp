#include "plugin/nsis/DownloadCommand.h"

#include "plugin/files/HexDigest.h"
#include "plugin/nsis/DownloadReason.h"
#include "plugin/proxy/ProxyAddress.h"
#include "plugin/text/Text.h"

namespace corvane {

const wchar_t* const EndMarker = L"/END";

namespace {

typedef void (*ApplyOption)(DownloadCommand& command, const std::wstring& value);

// A count of decimal digits only, up to `limit`; false for anything else.
bool ReadCount(const std::wstring& text, unsigned limit, unsigned& count)
{
    if (text.empty() || text.size() > 9)
        return false;
    unsigned value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (value > limit)
        return false;
    count = value;
    return true;
}

void SetRetries(DownloadCommand& command, const std::wstring& value)
{
    if (!ReadCount(value, 1000, command.options.retries))
        command.badValue = L"/RETRIES needs a number up to 1000";
}

// Seconds from 1 to a day, for the option `name`.
void SetSeconds(DownloadCommand& command, const std::wstring& value, const wchar_t* name, int& seconds)
{
    unsigned read = 0;
    if (!ReadCount(value, 86400, read) || read == 0)
        command.badValue = std::wstring(name) + L" needs seconds, 1 to 86400";
    else
        seconds = static_cast<int>(read);
}

// A line break would end the request line early and start another of the value's making.
bool IsOneLine(const std::wstring& value)
{
    return value.find_first_of(L"\r\n") == std::wstring::npos;
}

void SetUserAgent(DownloadCommand& command, const std::wstring& value)
{
    if (!IsOneLine(value))
        command.badValue = L"/USERAGENT needs a text on one line";
    else
        command.options.userAgent = value;
}

void SetReferer(DownloadCommand& command, const std::wstring& value)
{
    if (!IsOneLine(value))
        command.badValue = L"/REFERER needs an address on one line";
    else
        command.options.referer = value;
}

// "Name: value" on one line, the name a token.
void AddHeader(DownloadCommand& command, const std::wstring& value)
{
    const std::size_t colon = value.find(L':');
    if (colon == 0 || colon == std::wstring::npos || !IsOneLine(value) || value.find_first_of(L" \t") < colon)
        command.badValue = L"/HEADER needs \"Name: value\" on one line";
    else
        command.options.headers.push_back(value);
}

// A digest an option asks for: the system's name of its algorithm, its length in bytes, and the
// words for a value of another form.
struct DigestOption
{
    const wchar_t* algorithm;
    std::size_t length;
    const wchar_t* refusal;
};

const DigestOption Sha256 = {L"SHA256", 32, L"/SHA256 needs 64 hex digits"};
const DigestOption Sha1 = {L"SHA1", 20, L"/SHA1 needs 40 hex digits"};
const DigestOption Md5 = {L"MD5", 16, L"/MD5 needs 32 hex digits"};

void SetDigest(DownloadCommand& command, const DigestOption& digest, const std::wstring& value)
{
    if (!ReadHexDigest(value, digest.length, command.options.digest))
        command.badValue = digest.refusal;
    else
        command.options.digestAlgorithm = digest.algorithm;
}

// One option of the command; `takesValue` options read the next item as their value.
struct OptionRow
{
    const wchar_t* name;
    bool takesValue;
    ApplyOption apply;
};

const OptionRow Options[] = {
    {L"/POPUP", false, [](DownloadCommand& c, const std::wstring&) { c.mode = DisplayMode::Popup; }},
    {L"/PAGE", false, [](DownloadCommand& c, const std::wstring&) { c.mode = DisplayMode::Page; }},
    {L"/SILENT", false, [](DownloadCommand& c, const std::wstring&) { c.mode = DisplayMode::Silent; }},
    {L"/CAPTION", true, [](DownloadCommand& c, const std::wstring& v) { c.caption = v; }},
    {L"/TEXT", true, [](DownloadCommand& c, const std::wstring& v) { c.text = v; }},
    {L"/BANNERIMAGE", true,
     [](DownloadCommand& c, const std::wstring& v) { c.bannerFile = v; c.banner = true; }},
    {L"/NOBANNERIMAGE", false,
     [](DownloadCommand& c, const std::wstring&) { c.bannerFile.clear(); c.banner = false; }},
    {L"/CANCEL", false, [](DownloadCommand& c, const std::wstring&) { c.cancel = true; }},
    {L"/NOCANCEL", false, [](DownloadCommand& c, const std::wstring&) { c.cancel = false; }},
    {L"/CANCELTEXT", true, [](DownloadCommand& c, const std::wstring& v) { c.cancelText = v; }},
    {L"/CONNECTTIMEOUT", true,
     [](DownloadCommand& c, const std::wstring& v) { SetSeconds(c, v, L"/CONNECTTIMEOUT", c.options.connectSeconds); }},
    {L"/TIMEOUT", true,
     [](DownloadCommand& c, const std::wstring& v) { SetSeconds(c, v, L"/TIMEOUT", c.options.stallSeconds); }},
    {L"/USERAGENT", true, SetUserAgent},
    {L"/REFERER", true, SetReferer},
    {L"/HEADER", true, AddHeader},
    {L"/PROXY", true,
     [](DownloadCommand& c, const std::wstring& v) { c.options.proxy = v; c.options.proxyUse = ProxyUse::Given; }},
    {L"/NOPROXY", false,
     [](DownloadCommand& c, const std::wstring&) { c.options.proxy.clear(); c.options.proxyUse = ProxyUse::Direct; }},
    {L"/RETRIES", true, SetRetries},
    {L"/SHA256", true, [](DownloadCommand& c, const std::wstring& v) { SetDigest(c, Sha256, v); }},
    {L"/SHA1", true, [](DownloadCommand& c, const std::wstring& v) { SetDigest(c, Sha1, v); }},
    {L"/MD5", true, [](DownloadCommand& c, const std::wstring& v) { SetDigest(c, Md5, v); }},
};

const OptionRow* FindOption(const std::wstring& item)
{
    for (const OptionRow& row : Options)
        if (EqualsNoCase(item, row.name))
            return &row;
    return nullptr;
}

bool IsOptionLike(const std::wstring& item)
{
    return !item.empty() && item[0] == L'/';
}

std::wstring Refuse(const std::wstring& why)
{
    return ReasonBadArguments + why;
}

// Pairs the positional items into requests.
std::wstring TakePairs(const std::vector<std::wstring>& positional, DownloadCommand& command)
{
    if (positional.empty())
        return Refuse(L"no URL and FILE");
    if (positional.size() % 2 != 0)
        return Refuse(L"no FILE after " + WithoutUserInfo(positional.back()));
    for (std::size_t i = 0; i < positional.size(); i += 2) {
        if (positional[i].empty())
            return Refuse(L"empty URL");
        if (positional[i + 1].empty())
            return Refuse(L"empty FILE for " + WithoutUserInfo(positional[i]));
        command.requests.push_back(DownloadRequest{positional[i], positional[i + 1]});
    }
    return std::wstring();
}

} // namespace

bool TakesValue(const std::wstring& item)
{
    const OptionRow* option = FindOption(item);
    return option && option->takesValue;
}

std::wstring ParseDownloadCommand(const std::vector<std::wstring>& items, DownloadCommand& command)
{
    std::vector<std::wstring> positional;
    std::size_t i = 0;
    for (; i < items.size() && !EqualsNoCase(items[i], EndMarker); ++i) {
        const OptionRow* option = FindOption(items[i]);
        if (!option && IsOptionLike(items[i]))
            return Refuse(L"unknown option " + items[i]);
        if (!option) {
            positional.push_back(items[i]);
            continue;
        }
        if (!option->takesValue) {
            option->apply(command, std::wstring());
            continue;
        }
        if (i + 1 >= items.size())
            return Refuse(L"no /END");
        option->apply(command, items[++i]);
        if (!command.badValue.empty())
            return Refuse(command.badValue);
    }
    if (i == items.size())
        return Refuse(L"no /END");
    // The address itself is never repeated: it may hold a password.
    hftp::ProxyInfo proxy;
    if (command.options.proxyUse == ProxyUse::Given && !ReadProxyAddress(command.options.proxy, proxy))
        return Refuse(L"/PROXY needs an http://, https:// or socks5:// address");
    return TakePairs(positional, command);
}

} // namespace corvane
