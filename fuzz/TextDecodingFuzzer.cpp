// Answers as a server could send them to Get: any bytes, with or without a byte order mark, under
// a Content-Type with any charset or a code page of the script's. Whatever they are, the decoding
// gives the same answer every time, its text never holds a NUL, each character took at most four
// bytes (so an answer cut off at the byte limit for a string size never held a text that fits),
// a UTF-8 mark changes nothing but itself, and UTF-16 text comes back exactly.
// Here the shim stands in for Windows' conversions: UTF-8 as Windows reads it, every other code
// page as Latin-1; the code of interest is the plug-in's own (the charset, the marks, UTF-16, the
// checks), not the system's tables.
#include "fuzz/Require.h"
#include "plugin/text/TextDecoding.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

namespace {

using namespace corvane;

const char* const ContentTypes[] = {
    "",
    "text/plain",
    "text/plain; charset=utf-8",
    "text/plain;charset=\"UTF-16\"",
    "text/plain; charset=utf-16be",
    "text/plain; charset=utf-16le; format=flowed",
    "text/plain; charset=iso-8859-1",
    "text/plain; charset=windows-1252",
    "text/plain; CHARSET=cp850",
    "text/plain; charset=",
    "text/plain; charset=\"",
    "application/json; x=1; charset=klingon",
};

const UINT CodePages[] = {0, CP_UTF8, CodePageUtf16, CodePageUtf16BigEndian, 1252, 28591};

bool StartsWith(const std::string& bytes, const char* prefix)
{
    return bytes.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The same answer, every time.
bool Decode(const std::string& body, const std::string& type, UINT codePage, std::wstring& text)
{
    const bool decoded = DecodeAnswer(body, type, codePage, text);
    std::wstring again;
    Require(DecodeAnswer(body, type, codePage, again) == decoded && again == text, "the same answer");
    return decoded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string type = input.ConsumeBool() ? ContentTypes[input.ConsumeIntegralInRange<std::size_t>(
                                                       0, sizeof ContentTypes / sizeof *ContentTypes - 1)]
                                                 : input.ConsumeRandomLengthString(64);
    const UINT codePage = input.PickValueInArray(CodePages);
    const std::string body = input.ConsumeRemainingBytesAsString();

    std::wstring text;
    if (Decode(body, type, codePage, text)) {
        Require(text.find(L'\0') == std::wstring::npos, "no NUL in a text");
        Require(body.size() <= text.size() * 4 + 4, "at most four bytes a character");
    }

    // A UTF-8 mark is dropped and nothing else.
    const bool marked =
        StartsWith(body, "\xEF\xBB\xBF") || StartsWith(body, "\xFF\xFE") || StartsWith(body, "\xFE\xFF");
    if (!marked) {
        std::wstring plain, withMark;
        const bool decoded = Decode(body, "", CP_UTF8, plain);
        Require(Decode("\xEF\xBB\xBF" + body, "", CP_UTF8, withMark) == decoded && withMark == plain,
                "a UTF-8 mark is dropped");
    }

    // The body's bytes taken as UTF-16 units without NUL come back exactly from either byte order.
    std::wstring units;
    for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
        const wchar_t unit = static_cast<wchar_t>(static_cast<unsigned char>(body[i]) |
                                                  static_cast<unsigned char>(body[i + 1]) << 8);
        if (unit)
            units.push_back(unit);
    }
    std::string little("\xFF\xFE"), big("\xFE\xFF");
    for (wchar_t unit : units) {
        little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    }
    // A charset of another code page is the answer's word against its mark; these two agree.
    const UINT named = CodePageOf(CharsetOf(type));
    if (named == 0 || named == CP_UTF8 || named == CodePageUtf16 || named == CodePageUtf16BigEndian) {
        std::wstring fromLittle, fromBig;
        Require(Decode(little, type, 0, fromLittle) && fromLittle == units, "UTF-16 little-endian exactly");
        Require(Decode(big, type, 0, fromBig) && fromBig == units, "UTF-16 big-endian exactly");
    }
    return 0;
}
