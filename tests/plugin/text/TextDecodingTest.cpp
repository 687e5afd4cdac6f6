// Answers' bytes to text: character set names, the charset of a Content-Type, and decoding with
// byte order marks and bytes that are no character.
#include <string>

#include <gtest/gtest.h>

#include "plugin/text/TextDecoding.h"

using namespace corvane;

namespace {

TEST(TextDecodingTest, CharsetNames)
{
    EXPECT_EQ(static_cast<UINT>(CP_UTF8), CodePageOf(L"UTF-8"));
    EXPECT_EQ(28591u, CodePageOf(L"iso-8859-1"));
    EXPECT_EQ(1252u, CodePageOf(L"Windows-1252"));
    EXPECT_EQ(850u, CodePageOf(L"cp850"));
    EXPECT_EQ(28605u, CodePageOf(L"ISO-8859-15"));
    EXPECT_EQ(0u, CodePageOf(L"windows-"));
    EXPECT_EQ(0u, CodePageOf(L"cp99999"));
    EXPECT_EQ(0u, CodePageOf(L"klingon"));
    EXPECT_EQ(CodePageUtf16, CodePageOf(L"UTF-16"));
    EXPECT_EQ(CodePageUtf16BigEndian, CodePageOf(L"utf-16be"));

    EXPECT_EQ(L"iso-8859-1", CharsetOf("text/plain; charset=iso-8859-1"));
    EXPECT_EQ(L"UTF-8", CharsetOf("text/html;CHARSET=\"UTF-8\"; format=flowed"));
    EXPECT_EQ(L"", CharsetOf("text/plain"));
    EXPECT_EQ(L"", CharsetOf("text/plain; xcharset=utf-8"));
}

TEST(TextDecodingTest, Decoding)
{
    const struct
    {
        std::string bytes;
        UINT codePage;
        std::wstring text;
    } cases[] = {
        {"", CP_UTF8, L""},
        {"\xEF\xBB\xBF", CP_UTF8, L""},
        {"\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC",
         CP_UTF8, L"Gr\u00fc\u00dfe \u20ac"},
        // Only a mark at the start is one.
        {"a\xEF\xBB\xBF", CP_UTF8, L"a\ufeff"},
        {"a\xFF"
         "b\xC3",
         CP_UTF8, L"a\ufffdb\ufffd"},
        {"\xF0\x9F\x98\x80", CP_UTF8, L"\U0001F600"},
        {"Gr\xFC\xDF"
         "e",
         28591, L"Gr\u00fc\u00dfe"},
        {"\x80", 1252, L"\u20ac"},
        {std::string("a\0b", 3), CP_UTF8, std::wstring(L"a\0b", 3)},
        // UTF-16: its mark gives the byte order, also to text taken for UTF-8; a lone last byte
        // is no character.
        {std::string("\xFF\xFEG\0\xFC\0=\xD8\0\xDE", 10), CP_UTF8, L"G\u00fc\U0001F600"},
        {std::string("\xFE\xFF\0G\0\xFC", 6), CodePageUtf16, L"G\u00fc"},
        {std::string("G\0\xFC\0a", 5), CodePageUtf16, L"G\u00fc\ufffd"},
        {std::string("\0G\0\xFC", 4), CodePageUtf16BigEndian, L"G\u00fc"},
        {"\xFF\xFE", CP_UTF8, L""},
    };
    for (const auto& c : cases) {
        std::wstring text;
        EXPECT_TRUE(DecodeText(c.bytes, c.codePage, text)) << c.bytes;
        EXPECT_EQ(c.text, text) << c.bytes;
    }
}

} // namespace
