// The Download command's items as a script could pass them: options in any case, with or
// without values, the end marker anywhere, URL FILE pairs and stray text. Whatever the items,
// the parse answers a refusal in the plug-in's words or a command whose every field keeps its
// rule, and the same items always get the same answer.
#include "fuzz/Require.h"
#include "plugin/nsis/DownloadCommand.h"
#include "plugin/nsis/DownloadReason.h"
#include "plugin/proxy/ProxyAddress.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cwctype>
#include <string>
#include <vector>

namespace {

using namespace corvane;

const wchar_t* const Words[] = {
    L"/END",
    L"/POPUP",
    L"/PAGE",
    L"/SILENT",
    L"/CAPTION",
    L"/TEXT",
    L"/BANNERIMAGE",
    L"/NOBANNERIMAGE",
    L"/CANCEL",
    L"/NOCANCEL",
    L"/CANCELTEXT",
    L"/CONNECTTIMEOUT",
    L"/TIMEOUT",
    L"/USERAGENT",
    L"/REFERER",
    L"/HEADER",
    L"/PROXY",
    L"/NOPROXY",
    L"/RETRIES",
    L"/SHA256",
    L"/SHA1",
    L"/MD5",
    L"/MIRROR",
    L"http://127.0.0.1/file",
    L"https://alice:S3cret@example.test:8443/a?b#c",
    L"C:\\file.bin",
    L"",
    L"0",
    L"1",
    L"1000",
    L"1001",
    L"86400",
    L"86401",
    L"X-Key: v",
    L"Bad Name: v",
    L":v",
    L"a\r\nb: c",
    L"socks5://127.0.0.1:1080",
    L"http://user:p%40ss@[::1]:3128",
    L"ftp://host",
    L"http://",
    L"d41d8cd98f00b204e9800998ecf8427e",
    L"da39a3ee5e6b4b0d3255bfef95601890afd80709",
    L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
};

// An ASCII letter's case flipped now and then: options and the end marker are caseless.
std::wstring Recased(FuzzedDataProvider& input, std::wstring word)
{
    for (wchar_t& c : word)
        if (c < 0x80 && std::iswalpha(static_cast<wint_t>(c)) && input.ConsumeBool())
            c = static_cast<wchar_t>(std::iswupper(static_cast<wint_t>(c)) ? std::towlower(c)
                                                                           : std::towupper(c));
    return word;
}

std::wstring Item(FuzzedDataProvider& input)
{
    if (input.ConsumeIntegralInRange(0, 4) != 0)
        return Recased(input, input.PickValueInArray(Words));
    std::wstring text;
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 80);
    while (text.size() < length && input.remaining_bytes() > 0)
        text += input.ConsumeBool() ? static_cast<wchar_t>(input.ConsumeIntegralInRange(0x20, 0x7E))
                                    : static_cast<wchar_t>(input.ConsumeIntegral<std::uint16_t>());
    return text;
}

bool StartsWith(const std::wstring& text, const std::wstring& start)
{
    return text.compare(0, start.size(), start) == 0;
}

void CheckAccepted(const std::vector<std::wstring>& items, const DownloadCommand& command)
{
    Require(!command.requests.empty(), "an accepted command has no download");
    Require(command.badValue.empty(), "an accepted command has a bad value");
    std::size_t mirrors = 0;
    for (const DownloadRequest& request : command.requests) {
        Require(!request.url.empty() && !request.path.empty(), "a download without its URL or FILE");
        for (const std::wstring& mirror : request.mirrors)
            Require(!mirror.empty(), "an empty mirror");
        mirrors += request.mirrors.size();
    }
    Require(mirrors == command.mirrors.size(), "a /MIRROR lost or given twice");
    Require(command.options.retries <= 1000, "retries above 1000");
    Require(command.options.stallSeconds >= 1 && command.options.stallSeconds <= 86400,
            "a stall limit out of range");
    Require(command.options.connectSeconds >= 1 && command.options.connectSeconds <= 86400,
            "a connection limit out of range");
    for (const std::wstring& line : command.options.headers)
        Require(line.find_first_of(L"\r\n") == std::wstring::npos && line.find(L':') != 0 &&
                    line.find(L':') != std::wstring::npos,
                "a header line that is not \"Name: value\" on one line");
    Require(command.options.userAgent.find_first_of(L"\r\n") == std::wstring::npos &&
                command.options.referer.find_first_of(L"\r\n") == std::wstring::npos,
            "a request line value with a line break");
    const std::wstring& algorithm = command.options.digestAlgorithm;
    const std::size_t length = algorithm == L"SHA256" ? 32
                               : algorithm == L"SHA1" ? 20
                               : algorithm == L"MD5"  ? 16
                                                      : 0;
    Require(command.options.digest.size() == length, "a digest of the wrong length for its algorithm");
    if (command.options.proxyUse == ProxyUse::Given) {
        hftp::ProxyInfo proxy;
        Require(ReadProxyAddress(command.options.proxy, proxy), "an accepted /PROXY that does not read");
    }
    Require(command.requests.size() * 2 < items.size(), "more downloads than items");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<std::wstring> items;
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 24);
    while (items.size() < count && input.remaining_bytes() > 0)
        items.push_back(Item(input));

    DownloadCommand command;
    const std::wstring refusal = ParseDownloadCommand(items, command);
    DownloadCommand again;
    Require(ParseDownloadCommand(items, again) == refusal, "the same items got another answer");
    if (refusal.empty())
        CheckAccepted(items, command);
    else
        Require(StartsWith(refusal, ReasonBadArguments) &&
                    refusal.size() > std::wstring(ReasonBadArguments).size(),
                "a refusal without its reason");
    return 0;
}
