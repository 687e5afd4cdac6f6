/*
 * Turns a command's argument items into a DownloadCommand and returns an empty string on success,
 * or a reason beginning with ReasonBadArguments. Items are read up to the first /END (in any
 * case), which must be present; nothing after it is read here. An item matching the option table
 * (in any case) sets a display, dialog or transfer setting, taking the next item as its value
 * where the row says so. Every other item is kept in order as positional, and the positional items
 * are paired into URL and FILE requests once all options have passed. The proxy address is checked
 * only after the last option, so a later /PROXY or /NOPROXY overrides an earlier one.
 */
#include "plugin/DownloadCommand.h"

#include "plugin/DownloadReason.h"
#include "plugin/ProxyAddress.h"
#include "plugin/Text.h"

const wchar_t* const EndMarker = L"/END";

namespace {

// Options without a value are called with an empty string.
typedef void (*ApplyOption)(DownloadCommand& command, const std::wstring& value);
typedef bool (*CheckValue)(const std::wstring& value);

// One option of the command; `takesValue` options read the next item as their value, which
// `check`, where there is one, must admit.
struct OptionRow
{
    const wchar_t* name;
    bool takesValue;
    ApplyOption apply;
    // With no check, any value is taken, an empty one included.
    CheckValue check = nullptr;
};

// Seconds: a whole number from 1 to a day.
const int MostSeconds = 86400;

// The number of a value of at most five digits.
int Seconds(const std::wstring& value)
{
    // Expects digits only; "90" gives 9 * 10 + 0 = 90. Five digits at most keeps the sum within an
    // int.
    int seconds = 0;
    for (const wchar_t digit : value)
        seconds = seconds * 10 + (digit - L'0');
    return seconds;
}

bool IsSeconds(const std::wstring& value)
{
    // The length cap comes before the parse so that it cannot overflow; leading zeros pass
    // ("00030" is 30), while "0" and "86401" fail the range.
    if (value.empty() || value.size() > 5 || value.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    return Seconds(value) >= 1 && Seconds(value) <= MostSeconds;
}

// A line break would end the request line early and start another of the value's making.
bool IsOneLine(const std::wstring& value)
{
    return value.find_first_of(L"\r\n") == std::wstring::npos;
}

// "Name: value", the name a token.
bool IsHeaderLine(const std::wstring& value)
{
    // A colon at position 0 means an empty name. The first space or tab must come after the colon:
    // "X-A: b" passes, "X A: b" fails, and a line with no blank at all passes because npos is
    // greater than any colon position.
    const std::size_t colon = value.find(L':');
    return colon != 0 && colon != std::wstring::npos && IsOneLine(value) &&
           value.find_first_of(L" \t") > colon;
}

// Each row applies to the command as its item is met, so for settings the last one given wins
// ("/POPUP /SILENT" leaves Silent); /HEADER instead adds one line each time it appears.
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
     [](DownloadCommand& c, const std::wstring& v) { c.options.connectSeconds = Seconds(v); }, IsSeconds},
    {L"/TIMEOUT", true,
     [](DownloadCommand& c, const std::wstring& v) { c.options.stallSeconds = Seconds(v); }, IsSeconds},
    {L"/USERAGENT", true, [](DownloadCommand& c, const std::wstring& v) { c.options.userAgent = v; }, IsOneLine},
    {L"/REFERER", true, [](DownloadCommand& c, const std::wstring& v) { c.options.referer = v; }, IsOneLine},
    {L"/HEADER", true,
     [](DownloadCommand& c, const std::wstring& v) { c.options.headers.push_back(v); }, IsHeaderLine},
    {L"/PROXY", true,
     [](DownloadCommand& c, const std::wstring& v) { c.options.proxy = v; c.options.proxyUse = ProxyUse::Given; }},
    {L"/NOPROXY", false,
     [](DownloadCommand& c, const std::wstring&) { c.options.proxy.clear(); c.options.proxyUse = ProxyUse::Direct; }},
};

// Linear search over the table; "/popup" finds the /POPUP row.
const OptionRow* FindOption(const std::wstring& item)
{
    for (const OptionRow& row : Options)
        if (EqualsNoCase(item, row.name))
            return &row;
    return nullptr;
}

// An unknown item that starts with '/' is refused rather than taken as a URL or FILE. An option's
// value is read without this test, so "/TEXT /x" sets the text to "/x".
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
    // An odd count names the item left over: "u1 f1 u2" gives "no FILE after u2".
    if (positional.size() % 2 != 0)
        return Refuse(L"no FILE after " + positional.back());
    for (std::size_t i = 0; i < positional.size(); i += 2) {
        if (positional[i].empty())
            return Refuse(L"empty URL");
        if (positional[i + 1].empty())
            return Refuse(L"empty FILE for " + positional[i]);
        // Requests are appended after any the command already holds, in the order their items
        // came.
        command.requests.push_back(DownloadRequest{positional[i], positional[i + 1]});
    }
    return std::wstring();
}

} // namespace

// A refusal can come after earlier options have already been applied to `command`; the caller gets
// no rollback.
std::wstring ParseDownloadCommand(const std::vector<std::wstring>& items, DownloadCommand& command)
{
    std::vector<std::wstring> positional;
    // Declared outside the loop so that afterwards it tells whether /END stopped the loop.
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
        // The value may not be missing or be /END itself: "/TEXT /END" is refused instead of using
        // the marker as text.
        if (i + 1 >= items.size() || EqualsNoCase(items[i + 1], EndMarker))
            return Refuse(std::wstring(option->name) + L" needs a value");
        // Advancing here consumes the value, so it is never read as an option or a positional
        // item.
        const std::wstring& value = items[++i];
        if (option->check && !option->check(value))
            return Refuse(std::wstring(option->name) + L" cannot take \"" + value + L"\"");
        option->apply(command, value);
    }
    // The loop ran off the end without meeting /END.
    if (i == items.size())
        return Refuse(L"no /END");
    // The address itself is never repeated: it may hold a password.
    hftp::ProxyInfo proxy;
    // The parsed address is thrown away; only whether it reads is checked.
    if (command.options.proxyUse == ProxyUse::Given && !ReadProxyAddress(command.options.proxy, proxy))
        return Refuse(L"/PROXY needs an http://, https:// or socks5:// address");
    // Pairs are formed only after every option and the proxy have passed.
    return TakePairs(positional, command);
}
