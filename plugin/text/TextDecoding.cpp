/*
 * Maps charset names to Windows code pages and decodes answer bytes into wide text. CodePageOf
 * tries the fixed table, then the numbered forms. DecodeAnswer uses CharsetOf's name only when no
 * code page was given, and otherwise falls back to UTF-8. DecodeText lets a UTF-16 mark override
 * UTF-8 or UTF-16 and decodes UTF-16 itself. Every other code page goes to MultiByteToWideChar,
 * sized by a first call and filled by a second.
 */
#include "plugin/text/TextDecoding.h"

#include <cstddef>

#include "plugin/text/Text.h"

namespace corvane {

namespace {

struct CharsetRow
{
    const wchar_t* name;
    UINT codePage;
};

// Names as the IANA registry spells them, with the aliases answers use most.
const CharsetRow Charsets[] = {
    {L"utf-8", CP_UTF8},
    {L"us-ascii", 20127},
    {L"latin1", 28591},
    {L"koi8-r", 20866},
    {L"koi8-u", 21866},
    {L"shift_jis", 932},
    {L"euc-jp", 20932},
    {L"gb2312", 936},
    {L"gbk", 936},
    {L"gb18030", 54936},
    {L"big5", 950},
    {L"euc-kr", 949},
    {L"utf-16", CodePageUtf16},
    {L"utf-16le", CodePageUtf16},
    {L"utf-16be", CodePageUtf16BigEndian},
};

// "windows-1252", "cp850", "ibm437": the number is the code page; "iso-8859-N" is 28590 + N.
struct NumberedRow
{
    const wchar_t* prefix;
    UINT base;
};

const NumberedRow Numbered[] = {{L"windows-", 0}, {L"cp", 0}, {L"ibm", 0}, {L"iso-8859-", 28590}};

UINT NumberedCodePage(const std::wstring& name)
{
    for (const NumberedRow& row : Numbered) {
        const std::wstring start(row.prefix);
        // Only 1 to 5 characters may follow the prefix, so the number stays far below UINT's
        // range; the prefix is compared without case. Example: "iso-8859-1" has one digit after
        // its 9-character prefix, giving 1 + 28590 = 28591.
        if (name.size() <= start.size() || name.size() > start.size() + 5 ||
            !EqualsNoCase(name.substr(0, start.size()), start))
            continue;
        UINT number = 0;
        for (std::size_t i = start.size(); i < name.size(); ++i) {
            if (name[i] < L'0' || name[i] > L'9')
                return 0;
            number = number * 10 + static_cast<UINT>(name[i] - L'0');
        }
        number += row.base;
        // A number the system cannot convert from counts as unknown, so callers fall back as for
        // an unmatched name.
        return IsValidCodePage(number) ? number : 0;
    }
    return 0;
}

bool StartsWith(const std::string& bytes, const char* prefix)
{
    return bytes.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The code page a UTF-16 mark at the start gives text read as UTF-8 or UTF-16; else `codePage`.
UINT ByteOrderOf(const std::string& bytes, UINT codePage)
{
    if (codePage != CP_UTF8 && codePage != CodePageUtf16 && codePage != CodePageUtf16BigEndian)
        return codePage;
    if (StartsWith(bytes, "\xFF\xFE"))
        return CodePageUtf16;
    if (StartsWith(bytes, "\xFE\xFF"))
        return CodePageUtf16BigEndian;
    return codePage;
}

// UTF-16 units as they stand (a lone byte at the end is no character).
void DecodeUtf16(const std::string& bytes, bool bigEndian, std::wstring& text)
{
    // Only the mark for the chosen order is skipped. ByteOrderOf has already picked the order from
    // any mark, so a mark that is present always matches.
    const std::size_t skip = StartsWith(bytes, bigEndian ? "\xFE\xFF" : "\xFF\xFE") ? 2 : 0;
    for (std::size_t i = skip; i + 1 < bytes.size(); i += 2) {
        const unsigned char first = static_cast<unsigned char>(bytes[i]);
        const unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<wchar_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    // Example: 5 bytes after the mark give two units, then U+FFFD for the fifth byte.
    if ((bytes.size() - skip) % 2 != 0)
        text.push_back(L'\xFFFD');
}

} // namespace

UINT CodePageOf(const std::wstring& charset)
{
    for (const CharsetRow& row : Charsets)
        if (EqualsNoCase(charset, row.name))
            return row.codePage;
    return NumberedCodePage(charset);
}

std::wstring CharsetOf(const std::string& contentType)
{
    // Only the lowered copy is searched; the value is cut from the original, so its case reaches
    // CodePageOf unchanged, which compares without case anyway.
    std::string lower(contentType);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // Each ';' starts a candidate parameter, and blanks after it are skipped. Example: for
    // text/html; Charset="UTF-8" the match is at the second word, the value runs to the end, and
    // stripping the quotes leaves UTF-8.
    for (std::size_t at = lower.find(';'); at != std::string::npos; at = lower.find(';', at + 1)) {
        const std::size_t name = lower.find_first_not_of(" \t", at + 1);
        if (name == std::string::npos || lower.compare(name, 8, "charset=") != 0)
            continue;
        std::string value = contentType.substr(name + 8);
        // The value ends at the next ';' or blank, so later parameters do not join it.
        value = value.substr(0, value.find_first_of("; \t"));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return std::wstring(value.begin(), value.end());
    }
    return std::wstring();
}

std::string EncodeUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &bytes[0], length, nullptr, nullptr);
    return bytes;
}

bool DecodeText(const std::string& bytes, UINT codePage, std::wstring& text)
{
    text.clear();
    codePage = ByteOrderOf(bytes, codePage);
    if (codePage == CodePageUtf16 || codePage == CodePageUtf16BigEndian) {
        DecodeUtf16(bytes, codePage == CodePageUtf16BigEndian, text);
        return true;
    }
    // A UTF-8 mark is dropped here; the UTF-16 marks were handled above.
    const std::size_t skip = codePage == CP_UTF8 && StartsWith(bytes, "\xEF\xBB\xBF") ? 3 : 0;
    if (bytes.size() == skip)
        return true;
    // Without MB_ERR_INVALID_CHARS the system puts U+FFFD for bytes that are no character.
    const char* const data = bytes.data() + skip;
    const int size = static_cast<int>(bytes.size() - skip);
    const int length = MultiByteToWideChar(codePage, 0, data, size, nullptr, 0);
    if (length <= 0)
        return false;
    text.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(codePage, 0, data, size, &text[0], length) == length;
}

bool DecodeAnswer(const std::string& body, const std::string& contentType, UINT codePage, std::wstring& text)
{
    if (!codePage)
        codePage = CodePageOf(CharsetOf(contentType));
    // An unknown or absent charset decodes as UTF-8. A NUL in the decoded text fails the whole
    // answer even though decoding succeeded.
    return DecodeText(body, codePage ? codePage : CP_UTF8, text) && text.find(L'\0') == std::wstring::npos;
}

} // namespace corvane
