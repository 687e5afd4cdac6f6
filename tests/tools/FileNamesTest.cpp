/*
 * Tests the file-name helpers that repair a name so it can be used on Windows. The first group
 * covers FixNameErrors, which is given a root, a corrective character, an extension, a suffix and
 * a prefix. It replaces illegal characters, reserved device names and illegal endings, and
 * shortens the root so that the whole name fits in 255 characters. Errors are thrown as exceptions
 * that carry every part of the name as boost error info. The remaining groups check the Find*
 * checks, which report each fault as a kind, a position and a count, and the single-character
 * rules those checks rely on.
 */
#include "tools/FileNames.h"

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

using namespace Tools::FileTools;

namespace {

TEST(FileNames, FixNameErrors)
{
    // One call of FixNameErrors: the five inputs in argument order, plus the name that call must
    // return.
    struct Case
    {
        std::wstring root;
        wchar_t corrective;
        std::wstring extension, suffix, prefix, expected;
    };
    // A reserved name such as CON or lpt9 is replaced character by character, in any case, but
    // only when it is the whole root. With extension "tar.gz", COM1 stays because the extension is
    // not part of the root check. An empty root still yields ".txt", and illegal characters inside
    // the extension are corrected too.
    const Case cases[] = {
        {L"a:b?c", L'_', L"txt", L"", L"", L"a_b_c.txt"},
        {L"CON", L'_', L"txt", L"", L"", L"___.txt"},
        {L"con", L'_', L"", L"", L"", L"___"},
        {L"name.. ", L'_', L"", L"", L"", L"name___"},
        {L"lpt9", L'-', L"", L"", L"", L"----"},
        {L"COM1", L'_', L"tar.gz", L"", L"", L"COM1.tar.gz"},
        {L"x", L'_', L"txt", L"(2)", L"pre-", L"pre-x(2).txt"},
        {L"tab\there", L'_', L"", L"", L"", L"tab_here"},
        {L"a<>b", L'#', L"t|t", L"", L"", L"a##b.t#t"},
        {L"", L'_', L"txt", L"", L"", L".txt"},
        {L"report", L'-', L"", L"(3)", L"", L"report(3)"},
        {L"ends.", L'_', L"", L"", L"", L"ends_"},
    };
    // The root is streamed after a failing comparison, so the report shows which case broke.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FixNameErrors(c.root, c.corrective, c.extension, c.suffix, c.prefix)) << c.root;
}

// Only the root is cut, never the decorations. 300 'r' plus ".txt" (4) needs 255-4 = 251 'r'. With
// prefix "p", suffix "(12)" and ".txt", the decoration takes 1+4+4 = 9 characters, leaving 246.
TEST(FileNames, LongRootsAreShortenedToTheLongestName)
{
    const std::wstring root(300, L'r');
    const std::wstring name = FixNameErrors(root, L'_', L"txt");
    EXPECT_EQ(255u, name.size());
    EXPECT_EQ(std::wstring(251, L'r') + L".txt", name);

    const std::wstring decorated = FixNameErrors(root, L'_', L"txt", L"(12)", L"p");
    EXPECT_EQ(L"p" + std::wstring(246, L'r') + L"(12).txt", decorated);

    // A decoration of exactly 255 characters leaves no room for the root.
    const std::wstring extension(254, L'e');
    // "." plus 254 'e' is exactly 255, so the root "root" is dropped entirely and no exception is
    // thrown.
    EXPECT_EQ(L"." + extension, FixNameErrors(L"root", L'_', extension));
}

// Every one of these characters, including NUL and control characters, is rejected as a corrective
// character. The exception records the offending character and all four name parts, whatever the
// other inputs are.
TEST(FileNames, IllegalCorrectiveCharacters)
{
    for (wchar_t corrective : {L'.', L' ', L'/', L'\\', L'*', L':', L'\x01', L'\0'}) {
        try {
            FixNameErrors(L"root", corrective, L"ext", L"suf", L"pre");
            ADD_FAILURE() << "no exception for " << int(corrective);
        } catch (const IllegalCorrectiveChar& error) {
            EXPECT_EQ(corrective, *boost::get_error_info<ErrorInfo::IllegalFileNameCharInfo>(error));
            EXPECT_EQ(L"pre", *boost::get_error_info<ErrorInfo::FileNamePrefixInfo>(error));
            EXPECT_EQ(L"root", *boost::get_error_info<ErrorInfo::FileNameRootInfo>(error));
            EXPECT_EQ(L"suf", *boost::get_error_info<ErrorInfo::FileNameSuffixInfo>(error));
            EXPECT_EQ(L"ext", *boost::get_error_info<ErrorInfo::FileNameExtInfo>(error));
        }
    }
}

// Decoration length here is "pr" (2) + "(2)" (3) + "." (1) + 250 = 256, one past the limit, so
// TooLongFileNameDecor is thrown. Dropping one prefix character gives 255, which is accepted.
TEST(FileNames, DecorationOf256CharactersIsTooLong)
{
    const std::wstring extension(250, L'e');
    try {
        FixNameErrors(L"r", L'_', extension, L"(2)", L"pr");
        FAIL() << "no exception";
    } catch (const TooLongFileNameDecor& error) {
        EXPECT_EQ(L"pr", *boost::get_error_info<ErrorInfo::FileNamePrefixInfo>(error));
        EXPECT_EQ(L"r", *boost::get_error_info<ErrorInfo::FileNameRootInfo>(error));
        EXPECT_EQ(L"(2)", *boost::get_error_info<ErrorInfo::FileNameSuffixInfo>(error));
        EXPECT_EQ(extension, *boost::get_error_info<ErrorInfo::FileNameExtInfo>(error));
        // A too-long decoration is not a character fault, so no illegal-character record is
        // attached.
        EXPECT_FALSE(boost::get_error_info<ErrorInfo::IllegalFileNameCharInfo>(error));
    }
    EXPECT_NO_THROW(FixNameErrors(L"r", L'_', extension, L"(2)", L"p"));
}

TEST(FileNames, NothingToNameIsAnEmptyFileName)
{
    // With both root and extension empty nothing would remain, which is reported as EmptyFileName
    // rather than returned as "".
    EXPECT_THROW(FixNameErrors(L"", L'_', L""), EmptyFileName);
}

TEST(FileNames, NameChecksReportWhatTheyFind)
{
    // Adjacent illegal characters are grouped into one entry: "<<" is a single error at 1 with
    // count 2, and "|" is a separate error at 4.
    const NameErrors illegal = FindIllegalChars(L"a<<b|");
    ASSERT_TRUE(illegal);
    ASSERT_EQ(2u, illegal->size());
    EXPECT_EQ(CNameError::IllegalChar, (*illegal)[0].kind);
    EXPECT_EQ(1u, (*illegal)[0].position);
    EXPECT_EQ(2u, (*illegal)[0].count);
    EXPECT_EQ(4u, (*illegal)[1].position);
    EXPECT_EQ(1u, (*illegal)[1].count);

    // The ending error spans the whole trailing run of dots and spaces, here ". ." from position 2
    // for 3 characters.
    const NameErrors ending = FindIllegalEnding(L"ab. .");
    ASSERT_TRUE(ending);
    ASSERT_EQ(1u, ending->size());
    EXPECT_EQ(CNameError::IllegalEnding, (*ending)[0].kind);
    EXPECT_EQ(2u, (*ending)[0].position);
    EXPECT_EQ(3u, (*ending)[0].count);

    // A reserved device name is found before an extension, and its span covers only the device
    // part "com1".
    const NameErrors reserved = FindReservedName(L"com1.txt");
    ASSERT_TRUE(reserved);
    EXPECT_EQ(CNameError::ReservedName, (*reserved)[0].kind);
    EXPECT_EQ(0u, (*reserved)[0].position);
    EXPECT_EQ(4u, (*reserved)[0].count);

    // No error is reported as an empty NameErrors, which tests false; an empty name has no illegal
    // ending.
    EXPECT_FALSE(FindIllegalChars(L"fine name.txt"));
    EXPECT_FALSE(FindIllegalEnding(L"fine"));
    EXPECT_FALSE(FindIllegalEnding(L""));
    // Reserved names must match exactly: "console" and the two-digit "COM10" are allowed.
    EXPECT_FALSE(FindReservedName(L"console.txt"));
    EXPECT_FALSE(FindReservedName(L"COM10"));
}

TEST(FileNames, CharacterRules)
{
    // Characters below 0x20, NUL among them, are illegal along with the usual punctuation. The
    // cast to int shows the failing code in the report.
    for (wchar_t c : {L'<', L'>', L':', L'"', L'/', L'\\', L'|', L'?', L'*', L'\x1F', L'\0'})
        EXPECT_FALSE(IsLegalFileNameChar(c)) << int(c);
    for (wchar_t c : {L' ', L'.', L'a', L'-', L'(', L'\x20AC'})
        EXPECT_TRUE(IsLegalFileNameChar(c)) << int(c);
    // Space and dot are legal inside a name but not as its last character.
    EXPECT_FALSE(IsLegalLastChar(L' '));
    EXPECT_FALSE(IsLegalLastChar(L'.'));
    EXPECT_TRUE(IsLegalLastChar(L'a'));
}

} // namespace
