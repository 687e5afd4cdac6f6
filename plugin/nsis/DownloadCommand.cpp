/*
 * Turns the items a script passes to Download, Get and Wait into a DownloadCommand. A table maps
 * each option name, matched without regard to case, to a setter that writes its value into the
 * command, or sets badValue when the value cannot be used. ParseItems walks the items up to the
 * end marker, applies the options and collects every other item as positional. Each public parser
 * then checks what its command needs: Download pairs URLs with FILEs, gives each /MIRROR to a pair
 * and refuses one file written twice; Get takes one URL; Wait takes one ID and window options
 * only. A refusal starts with ReasonBadArguments, and an empty answer means the command was
 * accepted.
 */
#include "plugin/nsis/DownloadCommand.h"

#include "plugin/files/HexDigest.h"
#include "plugin/files/WholeFile.h"
#include "plugin/nsis/DownloadReason.h"
#include "plugin/proxy/ProxyAddress.h"
#include "plugin/text/Text.h"
#include "plugin/text/TextDecoding.h"

namespace corvane {

// Compared without regard to case wherever it is looked for, so "/end" ends the items too.
const wchar_t* const EndMarker = L"/END";

namespace {

// Options without a value are called with an empty text.
typedef void (*ApplyOption)(DownloadCommand& command, const std::wstring& value);

// A count of decimal digits only, up to `limit`; false for anything else.
bool ReadCount(const std::wstring& text, unsigned limit, unsigned& count)
{
    // Nine digits at most keep value * 10 + digit below the range of a 32-bit unsigned
    // (999,999,999 at most), so the sum cannot wrap before the limit check.
    if (text.empty() || text.size() > 9)
        return false;
    unsigned value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        // "120" builds 1, then 12, then 120.
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (value > limit)
        return false;
    // On any refusal `count` keeps what it held before.
    count = value;
    return true;
}

void SetRetries(DownloadCommand& command, const std::wstring& value)
{
    // Written straight into the options; a refused value makes ParseItems refuse the whole
    // command, so the field's content no longer matters.
    if (!ReadCount(value, 1000, command.options.retries))
        command.badValue = L"/RETRIES needs a number up to 1000";
}

// Seconds from 1 to a day, for the option `name`.
void SetSeconds(DownloadCommand& command, const std::wstring& value, const wchar_t* name, int& seconds)
{
    unsigned read = 0;
    // "0" passes ReadCount but is refused here, which leaves 1 to 86400, one day.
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
    // Refused: a colon first (": x"), no colon at all, a line break, or a space or tab before the
    // colon. "X-Id: a b" passes because its space comes after the colon; "X Id: a" does not. With
    // no space, find_first_of gives npos, which is never below the colon.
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

// The length is in bytes, two hex digits each, so 32 bytes are the 64 digits the refusal asks for.
const DigestOption Sha256 = {L"SHA256", 32, L"/SHA256 needs 64 hex digits"};
const DigestOption Sha1 = {L"SHA1", 20, L"/SHA1 needs 40 hex digits"};
const DigestOption Md5 = {L"MD5", 16, L"/MD5 needs 32 hex digits"};

void SetDigest(DownloadCommand& command, const DigestOption& digest, const std::wstring& value)
{
    // The algorithm is set only once its digest has been read; a later digest option replaces
    // both, so the last one given counts.
    if (!ReadHexDigest(value, digest.length, command.options.digest))
        command.badValue = digest.refusal;
    else
        command.options.digestAlgorithm = digest.algorithm;
}

void SetPost(DownloadCommand& command, const std::wstring& value)
{
    // An empty /POST value still makes a post, with an empty body.
    command.options.post = true;
    command.options.postBody = EncodeUtf8(value);
}

void SetParallel(DownloadCommand& command, const std::wstring& value)
{
    // ReadCount stores "0" before it is refused here; the command is refused anyway.
    if (!ReadCount(value, 16, command.options.parallel) || command.options.parallel == 0)
        command.badValue = L"/PARALLEL needs a number from 1 to 16";
}

void SetCharset(DownloadCommand& command, const std::wstring& value)
{
    // A code page of 0 is taken as an unknown name.
    command.codePage = CodePageOf(value);
    if (!command.codePage)
        command.badValue = L"unknown /CHARSET " + value;
}

void AddMirror(DownloadCommand& command, const std::wstring& value)
{
    // `itemsBefore` was set by ParseItems just before this call: the number of positional items
    // read so far.
    if (value.empty())
        command.badValue = L"empty /MIRROR";
    else
        command.mirrors.emplace_back(command.itemsBefore, value);
}

// Which commands take an option.
enum Takers
{
    // Bit flags: a row is found for a command when its bit is among `takers`.
    ForDownload = 1,
    ForGet = 2,
    ForBoth = ForDownload | ForGet
};

// One option of the command; `takesValue` options read the next item as their value.
struct OptionRow
{
    const wchar_t* name;
    bool takesValue;
    ApplyOption apply;
    int takers;
};

// A later option overwrites an earlier one of the same field, so "/SILENT /POPUP" leaves Popup;
// the banner options set both banner fields so neither can be left behind.
const OptionRow Options[] = {
    {L"/POPUP", false, [](DownloadCommand& c, const std::wstring&) { c.mode = DisplayMode::Popup; }, ForBoth},
    {L"/PAGE", false, [](DownloadCommand& c, const std::wstring&) { c.mode = DisplayMode::Page; }, ForBoth},
    {L"/SILENT", false, [](DownloadCommand& c, const std::wstring&) { c.mode = DisplayMode::Silent; },
     ForBoth},
    {L"/CAPTION", true, [](DownloadCommand& c, const std::wstring& v) { c.caption = v; }, ForBoth},
    {L"/TEXT", true, [](DownloadCommand& c, const std::wstring& v) { c.text = v; }, ForBoth},
    {L"/BANNERIMAGE", true,
     [](DownloadCommand& c, const std::wstring& v) {
         c.bannerFile = v;
         c.banner = true;
     },
     ForBoth},
    {L"/NOBANNERIMAGE", false,
     [](DownloadCommand& c, const std::wstring&) {
         c.bannerFile.clear();
         c.banner = false;
     },
     ForBoth},
    {L"/CANCEL", false, [](DownloadCommand& c, const std::wstring&) { c.cancel = true; }, ForBoth},
    {L"/NOCANCEL", false, [](DownloadCommand& c, const std::wstring&) { c.cancel = false; }, ForBoth},
    {L"/CANCELTEXT", true, [](DownloadCommand& c, const std::wstring& v) { c.cancelText = v; }, ForBoth},
    {L"/CONNECTTIMEOUT", true,
     [](DownloadCommand& c, const std::wstring& v) {
         SetSeconds(c, v, L"/CONNECTTIMEOUT", c.options.connectSeconds);
     },
     ForBoth},
    {L"/TIMEOUT", true,
     [](DownloadCommand& c, const std::wstring& v) { SetSeconds(c, v, L"/TIMEOUT", c.options.stallSeconds); },
     ForBoth},
    {L"/USERAGENT", true, SetUserAgent, ForBoth},
    {L"/REFERER", true, SetReferer, ForBoth},
    {L"/HEADER", true, AddHeader, ForBoth},
    {L"/PROXY", true,
     [](DownloadCommand& c, const std::wstring& v) {
         c.options.proxy = v;
         c.options.proxyUse = ProxyUse::Given;
     },
     ForBoth},
    {L"/NOPROXY", false,
     [](DownloadCommand& c, const std::wstring&) {
         c.options.proxy.clear();
         c.options.proxyUse = ProxyUse::Direct;
     },
     ForBoth},
    {L"/RETRIES", true, SetRetries, ForBoth},
    {L"/SHA256", true, [](DownloadCommand& c, const std::wstring& v) { SetDigest(c, Sha256, v); },
     ForDownload},
    {L"/SHA1", true, [](DownloadCommand& c, const std::wstring& v) { SetDigest(c, Sha1, v); }, ForDownload},
    {L"/MD5", true, [](DownloadCommand& c, const std::wstring& v) { SetDigest(c, Md5, v); }, ForDownload},
    {L"/POST", true, SetPost, ForBoth},
    {L"/POSTFILE", true, [](DownloadCommand& c, const std::wstring& v) { c.postFile = v; }, ForBoth},
    {L"/CHARSET", true, SetCharset, ForGet},
    {L"/MIRROR", true, AddMirror, ForDownload},
    {L"/PARALLEL", true, SetParallel, ForDownload},
    {L"/BACKGROUND", false, [](DownloadCommand& c, const std::wstring&) { c.background = true; },
     ForDownload},
};

// With ForGet, Download-only names such as /MIRROR are not found, and ParseItems then refuses them
// as unknown.
const OptionRow* FindOption(const std::wstring& item, Takers taker)
{
    for (const OptionRow& row : Options)
        if ((row.takers & taker) && EqualsNoCase(item, row.name))
            return &row;
    return nullptr;
}

bool IsOptionLike(const std::wstring& item)
{
    // Any item starting with '/' counts, so a URL or FILE written that way is refused as an
    // unknown option.
    return !item.empty() && item[0] == L'/';
}

std::wstring Refuse(const std::wstring& why)
{
    return ReasonBadArguments + why;
}

// Gives each /MIRROR to the pair whose FILE came last before it.
std::wstring TakeMirrors(DownloadCommand& command)
{
    for (const auto& mirror : command.mirrors) {
        // An odd count means the /MIRROR came after a URL but before its FILE.
        if (mirror.first % 2 != 0)
            return Refuse(L"/MIRROR between a URL and its FILE");
        if (mirror.first == 0)
            return Refuse(L"/MIRROR before any URL and FILE");
        // For "U1 F1 /MIRROR M U2 F2 /END" the count is 2, so M goes to request 2 / 2 - 1 = 0. The
        // count is even and at most the number of positional items, so the index always names a
        // request.
        command.requests[mirror.first / 2 - 1].mirrors.push_back(mirror.second);
    }
    return std::wstring();
}

// The path as the system would open it: full, from the current directory; as given when it cannot
// be made full.
std::wstring FullPath(const std::wstring& path)
{
    std::wstring full(260, L'\0');
    // When the buffer is too small, the call returns the size needed including the terminator; on
    // success, the length without it.
    DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    }
    // Zero is a failure; a length still too large, possible if the current directory changed
    // between the calls, also falls back to the path as given.
    if (length == 0 || length >= full.size())
        return path;
    full.resize(length);
    return full;
}

// Two downloads to one file would write over each other, so the second is refused. Names are
// compared as the file system does: whole, and without regard to case.
std::wstring FindFileTwice(const std::vector<DownloadRequest>& requests)
{
    std::vector<std::wstring> seen;
    for (const DownloadRequest& request : requests) {
        // Made full first so that "a.exe" and ".\A.EXE" in the current directory count as one
        // file.
        const std::wstring full = FullPath(request.path);
        for (const std::wstring& earlier : seen)
            if (CompareStringOrdinal(full.c_str(), static_cast<int>(full.size()), earlier.c_str(),
                                     static_cast<int>(earlier.size()), TRUE) == CSTR_EQUAL)
                return Refuse(L"FILE twice: " + request.path);
        seen.push_back(full);
    }
    return std::wstring();
}

// The options of the window that shows a command's downloads; a background download shows
// none until its Wait, which takes only these.
const wchar_t* const WindowOptions[] = {L"/POPUP",    L"/PAGE",        L"/SILENT",        L"/CAPTION",
                                        L"/TEXT",     L"/BANNERIMAGE", L"/NOBANNERIMAGE", L"/CANCEL",
                                        L"/NOCANCEL", L"/CANCELTEXT"};

bool IsWindowOption(const std::wstring& item)
{
    for (const wchar_t* name : WindowOptions)
        if (EqualsNoCase(item, name))
            return true;
    return false;
}

// The first option up to the end marker that is (or is not, with `window` false) a window
// option; empty when there is none.
std::wstring FindOptionOfKind(const std::vector<std::wstring>& items, bool window)
{
    for (std::size_t i = 0; i < items.size() && !EqualsNoCase(items[i], EndMarker); ++i) {
        if (!IsOptionLike(items[i]))
            continue;
        // With `window` false, an unknown option is returned too, as it is no window option.
        if (IsWindowOption(items[i]) == window)
            return items[i];
        const OptionRow* option = FindOption(items[i], ForBoth);
        // A value is skipped, so "/TEXT /PAGE" reads /PAGE as text and not as an option.
        if (option && option->takesValue)
            ++i;
    }
    return std::wstring();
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
        command.requests.push_back(DownloadRequest{positional[i], positional[i + 1], {}});
    }
    // Mirrors need the requests made above; the file check runs only when the mirrors are
    // accepted.
    const std::wstring refused = TakeMirrors(command);
    return refused.empty() ? FindFileTwice(command.requests) : refused;
}

// Get's one address; its request has no file.
std::wstring TakeUrl(const std::vector<std::wstring>& positional, DownloadCommand& command)
{
    if (positional.empty())
        return Refuse(L"no URL");
    if (positional.size() > 1)
        return Refuse(L"more than one URL");
    if (positional[0].empty())
        return Refuse(L"empty URL");
    // The empty path is what marks a request as Get's.
    command.requests.push_back(DownloadRequest{positional[0], std::wstring(), {}});
    return std::wstring();
}

// The body of a post: the script's text, or its file's bytes.
std::wstring TakePostBody(DownloadCommand& command)
{
    // Checked only once every option is read, so /POST and /POSTFILE are refused together in
    // either order.
    if (command.postFile.empty())
        return std::wstring();
    if (command.options.post)
        return Refuse(L"/POST and /POSTFILE together");
    command.options.post = true;
    // The file's bytes replace the body as they are.
    if (!ReadWholeFile(command.postFile, command.options.postBody))
        return Refuse(L"cannot read /POSTFILE " + command.postFile);
    return std::wstring();
}

// The options of a command for `taker`, up to its end marker; the items that are no option
// go to `positional`.
std::wstring ParseItems(const std::vector<std::wstring>& items, Takers taker, DownloadCommand& command,
                        std::vector<std::wstring>& positional)
{
    std::size_t i = 0;
    for (; i < items.size() && !EqualsNoCase(items[i], EndMarker); ++i) {
        const OptionRow* option = FindOption(items[i], taker);
        if (!option && IsOptionLike(items[i]))
            return Refuse(L"unknown option " + items[i]);
        if (!option) {
            positional.push_back(items[i]);
            continue;
        }
        // Set for every option, though only AddMirror reads it.
        command.itemsBefore = positional.size();
        if (!option->takesValue) {
            option->apply(command, std::wstring());
            continue;
        }
        // An option with a value as the last item leaves nothing to take and no end marker.
        if (i + 1 >= items.size())
            return Refuse(L"no /END");
        // The next item is taken whatever it is, even "/END", as TakesValue tells callers.
        option->apply(command, items[++i]);
        // Only setters that take a value set badValue, so it is checked only here.
        if (!command.badValue.empty())
            return Refuse(command.badValue);
    }
    // The loop ran out without meeting the marker; items after the marker are never read.
    if (i == items.size())
        return Refuse(L"no /END");
    // The address itself is never repeated: it may hold a password.
    hftp::ProxyInfo proxy;
    // Read only to check the address; `proxy` is dropped and the text kept in the options.
    if (command.options.proxyUse == ProxyUse::Given && !ReadProxyAddress(command.options.proxy, proxy))
        return Refuse(L"/PROXY needs an http://, https:// or socks5:// address");
    return TakePostBody(command);
}

} // namespace

bool TakesValue(const std::wstring& item)
{
    // ForBoth, so any option that takes a value counts, whichever command takes it.
    const OptionRow* option = FindOption(item, ForBoth);
    return option && option->takesValue;
}

std::wstring ParseDownloadCommand(const std::vector<std::wstring>& items, DownloadCommand& command)
{
    std::vector<std::wstring> positional;
    const std::wstring refusal = ParseItems(items, ForDownload, command, positional);
    if (!refusal.empty())
        return refusal;
    // A second pass over the items, looking for any window option, wherever it stands before the
    // marker.
    if (command.background && !FindOptionOfKind(items, true).empty())
        return Refuse(L"/BACKGROUND shows no window, give window options to Wait");
    return TakePairs(positional, command);
}

std::wstring ParseWaitCommand(const std::vector<std::wstring>& items, DownloadCommand& command,
                              std::wstring& id)
{
    // Checked first, since ParseItems with ForDownload would accept options such as /MIRROR or
    // /BACKGROUND that Wait must refuse.
    const std::wstring other = FindOptionOfKind(items, false);
    if (!other.empty())
        return Refuse(L"unknown option " + other);
    std::vector<std::wstring> positional;
    const std::wstring refusal = ParseItems(items, ForDownload, command, positional);
    if (!refusal.empty())
        return refusal;
    if (positional.empty())
        return Refuse(L"no ID");
    if (positional.size() > 1)
        return Refuse(L"more than one ID");
    // The ID is kept as the script wrote it; nothing here checks that such a download exists.
    id = positional[0];
    return std::wstring();
}

std::wstring ParseGetCommand(const std::vector<std::wstring>& items, DownloadCommand& command)
{
    std::vector<std::wstring> positional;
    const std::wstring refusal = ParseItems(items, ForGet, command, positional);
    // The URL is taken only when the options were accepted.
    return refusal.empty() ? TakeUrl(positional, command) : refusal;
}

} // namespace corvane
