/*
 * Tests the string helpers. These cover UTF-16 and UTF-8 conversion in both directions, with
 * boolean and throwing forms, ANSI round trips, trimming, replacing, case change, and
 * case-insensitive search and comparison. The boolean conversions must leave their output
 * untouched on failure. The throwing forms attach an error description, the platform's
 * invalid-input code and the throw location. Wide builds test input from code points so the same
 * cases work whether wchar_t has 16 or 32 bits.
 */
#include "tools/StringTools.h"

#include <boost/exception/get_error_info.hpp>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace Tools::StringTools;

namespace {

// A wide text from UTF-32 code points, as UTF-16 where wchar_t has 16 bits.
std::wstring Wide(std::initializer_list<unsigned long> codePoints)
{
    // Above 0xFFFF with a 16-bit wchar_t, a code point becomes a surrogate pair. For 0x1F600,
    // 0x1F600 - 0x10000 = 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    // Otherwise each code point is stored as one unit.
    std::wstring text;
    for (unsigned long c : codePoints) {
        if (sizeof(wchar_t) == 2 && c >= 0x10000) {
            c -= 0x10000;
            text += static_cast<wchar_t>(0xD800 + (c >> 10));
            text += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
        } else {
            text += static_cast<wchar_t>(c);
        }
    }
    return text;
}

// The code a failed conversion must record: the Windows no-translation error, or EILSEQ elsewhere.
unsigned long ExpectedInvalidInputError()
{
#ifdef _WIN32
    return ERROR_NO_UNICODE_TRANSLATION;
#else
    return EILSEQ;
#endif
}

struct ConversionCase
{
    const char* label;
    std::wstring wide;
    std::string utf8;
};

class ValidConversion : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(ValidConversion, ConvertsBothWays)
{
    const ConversionCase& c = GetParam();
    // The outputs start non-empty to show that a successful conversion replaces them completely
    // rather than appending.
    std::string narrow = "old";
    ASSERT_TRUE(WideToUtf8(c.wide, narrow));
    EXPECT_EQ(c.utf8, narrow);
    std::wstring wide = L"old";
    ASSERT_TRUE(Utf8ToWide(c.utf8, wide));
    EXPECT_EQ(c.wide, wide);
    EXPECT_EQ(c.utf8, ConvertToUtf8(c.wide));
    EXPECT_EQ(c.wide, ConvertToUtf16(c.utf8));
}

// The cases cover one- to four-byte UTF-8, the highest BMP value in the table and the last code
// point, 0x10FFFF. Each label becomes the test-name suffix, so labels must be unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(Texts, ValidConversion,
                         ::testing::Values(ConversionCase{"empty", L"", ""},
                                           ConversionCase{"ascii", L"abc 123", "abc 123"},
                                           ConversionCase{"eAcute", Wide({0xE9}), "\xC3\xA9"},
                                           ConversionCase{"euro", Wide({0x20AC}), "\xE2\x82\xAC"},
                                           ConversionCase{"lastBmp", Wide({0xFFFD}), "\xEF\xBF\xBD"},
                                           ConversionCase{"emoji", Wide({0x1F600}), "\xF0\x9F\x98\x80"},
                                           ConversionCase{"maximum", Wide({0x10FFFF}), "\xF4\x8F\xBF\xBF"}),
                         [](const ::testing::TestParamInfo<ConversionCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(StringConversion, StopsAtTheFirstNul)
{
    std::string narrow;
    // The embedded NUL ends conversion in both directions, so "cd" is lost.
    ASSERT_TRUE(WideToUtf8(std::wstring(L"ab\0cd", 5), narrow));
    EXPECT_EQ("ab", narrow);
    std::wstring wide;
    ASSERT_TRUE(Utf8ToWide(std::string("ab\0cd", 5), wide));
    EXPECT_EQ(L"ab", wide);
}

struct InvalidUtf8Case
{
    const char* label;
    std::string bytes;
};

class InvalidUtf8 : public ::testing::TestWithParam<InvalidUtf8Case>
{
};

TEST_P(InvalidUtf8, FailsAndLeavesTheOutputAlone)
{
    std::wstring wide = L"untouched";
    EXPECT_FALSE(Utf8ToWide(GetParam().bytes, wide));
    EXPECT_EQ(L"untouched", wide);
}

// Each of these is malformed in its own way: a cut sequence, a stray continuation byte, overlong
// forms, an encoded surrogate, a value above 0x10FFFF, an impossible lead byte, and a lead byte
// whose continuation is broken.
INSTANTIATE_TEST_SUITE_P(
    Bytes, InvalidUtf8,
    ::testing::Values(InvalidUtf8Case{"truncated", "a\xC3"}, InvalidUtf8Case{"loneContinuation", "\x80z"},
                      InvalidUtf8Case{"overlongSlash", "\xC0\xAF"},
                      InvalidUtf8Case{"overlongThree", "\xE0\x80\xAF"},
                      InvalidUtf8Case{"encodedSurrogate", "\xED\xA0\x80"},
                      InvalidUtf8Case{"pastMaximum", "\xF4\x90\x80\x80"}, InvalidUtf8Case{"leadFF", "\xFF"},
                      InvalidUtf8Case{"missingContinuation", "\xE2\x82z"}),
    [](const ::testing::TestParamInfo<InvalidUtf8Case>& info) { return std::string(info.param.label); });

TEST(StringConversion, LoneSurrogatesCannotBecomeUtf8)
{
    // An unpaired high or low surrogate, alone or between letters, fails and leaves the output as
    // it was.
    for (const std::wstring& text : {Wide({0xD800}), Wide({L'a', 0xDC00, L'b'}), Wide({0xDBFF})}) {
        std::string narrow = "untouched";
        EXPECT_FALSE(WideToUtf8(text, narrow));
        EXPECT_EQ("untouched", narrow);
    }
}

#ifndef _WIN32
// Only where wchar_t has 32 bits can a unit hold a value past 0x10FFFF; -1 is the largest such
// value.
TEST(StringConversion, CodePointsPastTheLastOneCannotBecomeUtf8)
{
    std::string narrow;
    EXPECT_FALSE(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000)), narrow));
    EXPECT_FALSE(WideToUtf8(std::wstring(1, static_cast<wchar_t>(-1)), narrow));
}
#endif

TEST(StringConversion, AnsiRoundTripKeepsRepresentableText)
{
    // The round trip holds only for characters the ANSI code page can hold; "é" is assumed to be
    // one of them.
    const std::wstring text = Wide({L'c', L'a', L'f', 0xE9, L' ', L'1'});
    std::string narrow;
    ASSERT_TRUE(WideToAnsi(text, narrow));
    std::wstring back;
    ASSERT_TRUE(AnsiToWide(narrow, back));
    EXPECT_EQ(text, back);
}

TEST(StringConversion, ThrowingFormsCarryTheirRecords)
{
    struct Case
    {
        std::function<void()> convert;
        const char* description;
    };
    const Case cases[] = {
        {[] {
             ConvertToUtf8(Wide({L'x', 0xD800}));
         },
         "Error converting from tstring to std::string (utf16->utf8)"},
        {[] { ConvertToUtf16("x\xC3"); }, "Error converting from std::string to tstring (utf8->utf16)"},
    };
    for (const Case& c : cases) {
        try {
            c.convert();
            ADD_FAILURE() << "no exception for " << c.description;
        } catch (const Error& error) {
            const std::string* description =
                boost::get_error_info<ErrorInfo::ErrorCodeDescriptionInfo>(error);
            ASSERT_TRUE(description);
            EXPECT_EQ(c.description, *description);
            const unsigned long* code = boost::get_error_info<ErrorInfo::ErrorCodeInfo>(error);
            ASSERT_TRUE(code);
            EXPECT_EQ(ExpectedInvalidInputError(), *code);
            const char* const* file = boost::get_error_info<boost::throw_file>(error);
            ASSERT_TRUE(file);
            EXPECT_STREQ("StringTools", *file);
            EXPECT_TRUE(boost::get_error_info<boost::throw_function>(error));
            EXPECT_TRUE(boost::get_error_info<boost::throw_line>(error));
        }
    }
}

// c is used only by the character trims; the whitespace cases leave it 0.
struct TrimCase
{
    std::wstring text;
    wchar_t c;
    std::wstring left;
    std::wstring right;
    std::wstring both;
};

TEST(StringTrim, CharacterTrims)
{
    // Only runs at the ends are removed, so inner '-' characters survive. Text made of nothing but
    // the character trims to empty.
    const TrimCase cases[] = {
        {L"00120", L'0', L"120", L"0012", L"12"},
        {L"000", L'0', L"", L"", L""},
        {L"", L'0', L"", L"", L""},
        {L"x", L'0', L"x", L"x", L"x"},
        {L"--a-b--", L'-', L"a-b--", L"--a-b", L"a-b"},
    };
    for (const TrimCase& c : cases) {
        std::wstring left = c.text, right = c.text, both = c.text;
        TrimLeft(left, c.c);
        TrimRight(right, c.c);
        Trim(both, c.c);
        EXPECT_EQ(c.left, left) << c.text;
        EXPECT_EQ(c.right, right) << c.text;
        EXPECT_EQ(c.both, both) << c.text;
    }
}

TEST(StringTrim, WhiteSpaceTrims)
{
    // Spaces, tabs, CR and LF all count as white space.
    const TrimCase cases[] = {
        {L" \t a b \r\n", 0, L"a b \r\n", L" \t a b", L"a b"},
        {L" \t\n ", 0, L"", L"", L""},
        {L"ab", 0, L"ab", L"ab", L"ab"},
    };
    for (const TrimCase& c : cases) {
        std::wstring left = c.text, right = c.text, both = c.text;
        TrimLeft(left);
        TrimRight(right);
        Trim(both);
        EXPECT_EQ(c.left, left);
        EXPECT_EQ(c.right, right);
        EXPECT_EQ(c.both, both);
    }
}

TEST(StringReplace, ReplaceAll)
{
    struct Case
    {
        std::wstring text, search, replacement;
        bool caseSensitive;
        std::wstring expected;
    };
    // Matches are replaced left to right without overlap: "aaa" with "aa" gives "ba". Replacement
    // text is not searched again, so "a" to "aa" doubles. An empty search leaves the text alone,
    // and the case-insensitive form matches any case.
    const Case cases[] = {
        {L"aXbxc", L"x", L"-", true, L"aXb-c"}, {L"aXbxc", L"x", L"-", false, L"a-b-c"},
        {L"aaa", L"aa", L"b", true, L"ba"},     {L"abc", L"", L"-", true, L"abc"},
        {L"aa", L"a", L"aa", true, L"aaaa"},    {L"Hello hello", L"HELLO", L"bye", false, L"bye bye"},
        {L"", L"a", L"b", true, L""},
    };
    for (const Case& c : cases) {
        std::wstring text = c.text;
        ReplaceAll(text, c.search, c.replacement, c.caseSensitive);
        EXPECT_EQ(c.expected, text) << c.text << L" / " << c.search;
    }
}

TEST(StringReplace, CharactersAndIllegalFileNameCharacters)
{
    std::wstring text = L"a.b.c";
    ReplaceChar(text, L'.', L'/');
    EXPECT_EQ(L"a/b/c", text);

    std::wstring name = L"a/b:c";
    // The replacement is a string, so a single illegal character may become several, as "[]" shows
    // for each of the nine.
    ReplaceIllegalFileNameChars(name, L"_");
    EXPECT_EQ(L"a_b_c", name);

    std::wstring all = L"\\/:*?\"<>|x";
    ReplaceIllegalFileNameChars(all, L"[]");
    EXPECT_EQ(L"[][][][][][][][][]x", all);
}

TEST(StringCase, LowerAndUpper)
{
    std::wstring text = L"MiXed 12!";
    ToLower(text);
    EXPECT_EQ(L"mixed 12!", text);
    ToUpper(text);
    EXPECT_EQ(L"MIXED 12!", text);
}

TEST(StringCompare, FindNoCase)
{
    struct Case
    {
        std::wstring text, search;
        std::wstring::size_type start, expected;
    };
    // The search starts at the given index. A start past the end, a search longer than the text,
    // or no match gives npos, and an empty search finds itself at the start.
    const Case cases[] = {
        {L"xxabcxxABC", L"ABC", 3, 7},
        {L"xxabcxxABC", L"ABC", 0, 2},
        {L"xxabcxxABC", L"d", 0, std::wstring::npos},
        {L"xxabcxxABC", L"abc", 8, std::wstring::npos},
        {L"abc", L"a", 4, std::wstring::npos},
        {L"abc", L"", 1, 1},
        {L"ab", L"abc", 0, std::wstring::npos},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FindNoCase(c.text, c.search, c.start))
            << c.text << L" " << c.search << L" " << c.start;
}

TEST(StringCompare, EqualityAndPrefixes)
{
    EXPECT_TRUE(EqualsNoCase(L"Abc", L"aBC"));
    EXPECT_FALSE(EqualsNoCase(L"Abc", L"Abcd"));
    // The whole length counts, including an embedded NUL, so "a\0b" differs from "a".
    EXPECT_FALSE(EqualsNoCase(std::wstring(L"a\0b", 3), L"a"));
    EXPECT_EQ(0, CompareNoCase(L"ABC", L"abc"));
    EXPECT_LT(CompareNoCase(L"a", L"B"), 0);
    EXPECT_GT(CompareNoCase(L"b", L"A"), 0);

    EXPECT_TRUE(StartsWithNoCase(L"Hello", L"hE"));
    EXPECT_TRUE(StartsWithNoCase(L"Hello", L""));
    EXPECT_FALSE(StartsWithNoCase(L"He", L"Hello"));
    // StartsWith is case-sensitive, and a prefix longer than the text never matches.
    EXPECT_TRUE(StartsWith(L"Hello", L"He"));
    EXPECT_FALSE(StartsWith(L"Hello", L"he"));
    EXPECT_FALSE(StartsWith(L"He", L"Hello"));
}

} // namespace
