// The portable string helpers on arbitrary text: conversions round-trip whatever they
// accept and leave the output alone when they refuse, the throwing conversions agree with
// the answering ones, and trims, replacements, searches and comparisons keep their promises.
#include "fuzz/Require.h"
#include "tools/StringTools.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cwctype>
#include <string>

namespace {

namespace ST = Tools::StringTools;

// Mostly characters of the Basic Multilingual Plane, now and then any 32-bit value.
std::wstring Wide(FuzzedDataProvider& input, std::size_t maxLength)
{
    std::wstring text;
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, maxLength);
    while (text.size() < length && input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            text += static_cast<wchar_t>(input.ConsumeIntegralInRange(0x20, 0x7E));
            break;
        case 1:
            text += static_cast<wchar_t>(input.ConsumeIntegral<std::uint16_t>());
            break;
        case 2:
            text += static_cast<wchar_t>(input.ConsumeIntegralInRange(0, 0x10FFFF));
            break;
        default:
            text += static_cast<wchar_t>(input.ConsumeIntegral<std::int32_t>());
            break;
        }
    }
    return text;
}

std::wstring UpToNul(const std::wstring& text)
{
    return text.substr(0, text.find(L'\0'));
}

std::string UpToNul(const std::string& text)
{
    return text.substr(0, text.find('\0'));
}

void CheckNarrowToWide(const std::string& narrow, unsigned int codePage)
{
    const std::wstring sentinel = L"unchanged";
    std::wstring wide = sentinel;
    if (!ST::NarrowToWide(narrow, wide, codePage)) {
        Require(wide == sentinel, "a refused conversion changed its output");
        return;
    }
    std::string back = "unchanged";
    Require(ST::WideToNarrow(wide, back, codePage), "an accepted text does not convert back");
    Require(back == UpToNul(narrow), "narrow text does not round-trip");
}

void CheckWideToNarrow(const std::wstring& wide, unsigned int codePage)
{
    const std::string sentinel = "unchanged";
    std::string narrow = sentinel;
    if (!ST::WideToNarrow(wide, narrow, codePage)) {
        Require(narrow == sentinel, "a refused conversion changed its output");
        return;
    }
    std::wstring back = L"unchanged";
    Require(ST::NarrowToWide(narrow, back, codePage), "an accepted text does not convert back");
    Require(back == UpToNul(wide), "wide text does not round-trip");
}

void CheckThrowingConversions(const std::string& narrow, const std::wstring& wide)
{
    std::string utf8;
    const bool encodes = ST::WideToUtf8(wide, utf8);
    try {
        Require(ST::ConvertToUtf8(wide) == (wide.empty() ? std::string() : utf8),
                "ConvertToUtf8 differs from WideToUtf8");
        Require(encodes || wide.empty(), "ConvertToUtf8 accepted what WideToUtf8 refused");
    } catch (const ST::Error&) {
        Require(!encodes && !wide.empty(), "ConvertToUtf8 threw on a convertible text");
    }
    std::wstring utf16;
    const bool decodes = ST::Utf8ToWide(narrow, utf16);
    try {
        Require(ST::ConvertToUtf16(narrow) == (narrow.empty() ? std::wstring() : utf16),
                "ConvertToUtf16 differs from Utf8ToWide");
        Require(decodes || narrow.empty(), "ConvertToUtf16 accepted what Utf8ToWide refused");
    } catch (const ST::Error&) {
        Require(!decodes && !narrow.empty(), "ConvertToUtf16 threw on a convertible text");
    }
}

bool IsSpace(wchar_t c)
{
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

void CheckTrims(const std::wstring& text, wchar_t c)
{
    std::wstring trimmed = text;
    ST::Trim(trimmed);
    Require(text.find(trimmed) != std::wstring::npos, "Trim made up text");
    Require(trimmed.empty() || (!IsSpace(trimmed.front()) && !IsSpace(trimmed.back())),
            "Trim left white space at an end");
    std::wstring left = text;
    ST::TrimLeft(left);
    Require(text.size() >= left.size() && text.compare(text.size() - left.size(), left.size(), left) == 0,
            "TrimLeft did not keep the end");
    std::wstring byChar = text;
    ST::Trim(byChar, c);
    Require(text.find(byChar) != std::wstring::npos, "Trim of a character made up text");
    Require(byChar.empty() || (byChar.front() != c && byChar.back() != c),
            "Trim left the character at an end");
    std::wstring right = text;
    ST::TrimRight(right, c);
    Require(text.compare(0, right.size(), right) == 0, "TrimRight did not keep the start");
}

void CheckReplacements(const std::wstring& text, const std::wstring& search, const std::wstring& replacement,
                       wchar_t from, wchar_t to, bool caseSensitive)
{
    std::wstring replaced = text;
    ST::ReplaceAll(replaced, search, replacement, caseSensitive);
    if (search.empty())
        Require(replaced == text, "ReplaceAll with an empty search text changed the text");
    if (caseSensitive && !search.empty()) {
        std::size_t occurrences = 0;
        for (std::size_t at = text.find(search); at != std::wstring::npos;
             at = text.find(search, at + search.size()))
            ++occurrences;
        Require(replaced.size() + occurrences * search.size() ==
                    text.size() + occurrences * replacement.size(),
                "ReplaceAll did not replace each occurrence once");
    }
    std::wstring chars = text;
    ST::ReplaceChar(chars, from, to);
    Require(chars.size() == text.size(), "ReplaceChar changed the length");
    Require(from == to || chars.find(from) == std::wstring::npos, "ReplaceChar left the character");
    std::wstring name = text;
    ST::ReplaceIllegalFileNameChars(name, L"_");
    Require(name.size() == text.size(), "ReplaceIllegalFileNameChars changed the length");
    Require(name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos,
            "an illegal file name character is left");
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

void CheckComparisons(const std::wstring& text, const std::wstring& other, std::size_t start)
{
    Require(ST::CompareNoCase(text, text) == 0 && ST::EqualsNoCase(text, text), "a text differs from itself");
    Require(Sign(ST::CompareNoCase(text, other)) == -Sign(ST::CompareNoCase(other, text)),
            "CompareNoCase is not antisymmetric");
    const std::wstring::size_type found = ST::FindNoCase(text, other, start);
    if (found != std::wstring::npos) {
        Require(found >= start && found <= text.size() && text.size() - found >= other.size(),
                "FindNoCase answered a position outside the text");
        for (std::size_t i = 0; i < other.size(); ++i)
            Require(std::towlower(static_cast<wint_t>(text[found + i])) ==
                        std::towlower(static_cast<wint_t>(other[i])),
                    "FindNoCase answered a position without a match");
    }
    const std::wstring::size_type exact = start <= text.size() ? text.find(other, start) : std::wstring::npos;
    Require(exact == std::wstring::npos || (found != std::wstring::npos && found <= exact),
            "FindNoCase missed an exact match");
    const bool startsWith = ST::StartsWith(text, other);
    Require(startsWith == (other.size() <= text.size() && text.compare(0, other.size(), other) == 0),
            "StartsWith is wrong");
    Require(!startsWith || ST::StartsWithNoCase(text, other), "StartsWithNoCase refused an exact prefix");
    std::wstring lower = text;
    ST::ToLower(lower);
    std::wstring upper = text;
    ST::ToUpper(upper);
    Require(lower.size() == text.size() && upper.size() == text.size(), "a case mapping changed the length");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    static const unsigned int codePages[] = {ST::Utf8CodePage, ST::AnsiCodePage, 1252, 0xFFFFFFFFu};
    const unsigned int codePage = input.PickValueInArray(codePages);
    const std::size_t start = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::size_t>(0, 70)
                                                  : input.ConsumeIntegral<std::size_t>();
    const bool caseSensitive = input.ConsumeBool();
    const wchar_t from = static_cast<wchar_t>(input.ConsumeIntegral<std::int32_t>());
    const wchar_t to = static_cast<wchar_t>(input.ConsumeIntegralInRange(0x20, 0x7E));
    const std::wstring search = Wide(input, 4);
    const std::wstring replacement = Wide(input, 4);
    const std::wstring wide = Wide(input, 64);
    const std::string narrow = input.ConsumeRemainingBytesAsString();

    CheckNarrowToWide(narrow, codePage);
    CheckWideToNarrow(wide, codePage);
    CheckThrowingConversions(narrow, wide);
    CheckTrims(wide, search.empty() ? L' ' : search[0]);
    CheckReplacements(wide, search, replacement, from, to, caseSensitive);
    CheckComparisons(wide, search, start);
    return 0;
}
