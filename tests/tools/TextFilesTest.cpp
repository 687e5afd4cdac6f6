/*
 * Tests the text file functions of Tools::FileTools in the Utf8, Utf16 and Ansi encodings. The raw
 * bytes are checked with ReadBytes and WriteBytes, which do not go through the code under test. It
 * also covers the error cases: empty or unencodable text leaves the file as it was, invalid UTF-8
 * leaves the output string as it was, and file system errors carry a Win32 code and the path. Last
 * come narrow path conversion and the Detail readers of the CD audio header, run on a header built
 * by hand.
 */
#include "tests/tools/TempDirectory.h"
#include "tools/FileTools.h"
#include "tools/StringTools.h"

#include <boost/exception/get_error_info.hpp>
#include <functional>
#include <gtest/gtest.h>

using namespace Tools::FileTools;
using corvane::test::Exists;
using corvane::test::ReadBytes;
using corvane::test::TempDirectory;
using corvane::test::WriteBytes;

namespace {

class TextFilesTest : public ::testing::Test
{
protected:
    // Each test gets a new directory, which is removed when the fixture is destroyed.
    TempDirectory temp;
};

struct EncodingCase
{
    FileEncoding encoding;
    std::wstring text;
    std::string bytes;
};

TEST_F(TextFilesTest, WritesTheBytesOfEachEncodingAndReadsThemBack)
{
    // UTF-8 and UTF-16 are written with no byte-order mark, and UTF-16 is written low byte first.
    // The character outside the BMP is a surrogate pair in the wstring and becomes four UTF-8
    // bytes.
    std::vector<EncodingCase> cases = {
        {Utf8, L"caf\u00e9\r\n\u20ac", "caf\xC3\xA9\r\n\xE2\x82\xAC"},
        {Utf16, L"caf\u00e9\r\n\u20ac", std::string("c\0a\0f\0\xE9\0\r\0\n\0\xAC\x20", 14)},
        {Utf8, L"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    // The ANSI code page of the test system decides the bytes of non-ASCII text.
    if (GetACP() == 1252)
        cases.push_back({Ansi, L"caf\u00e9 \u20ac", "caf\xE9 \x80"});
    // ASCII text has the same bytes in any ANSI code page, and \r\n passes through with no newline
    // translation.
    cases.push_back({Ansi, L"plain\r\n", "plain\r\n"});
    for (const EncodingCase& c : cases) {
        // The same path is reused each time, since every write replaces the file.
        const std::wstring path = temp / L"text.txt";
        WriteTxtFileFromBuffer(path, c.text, c.encoding);
        EXPECT_EQ(c.bytes, ReadBytes(path)) << "encoding " << c.encoding;
        std::wstring back;
        ReadTxtFileToBuffer(path, back, c.encoding);
        EXPECT_EQ(c.text, back) << "encoding " << c.encoding;
    }
}

TEST_F(TextFilesTest, WritingReplacesTheWholeFile)
{
    const std::wstring path = temp / L"replace.txt";
    WriteBytes(path, "a much longer old content");
    WriteTxtFileFromBuffer(path, L"new", Utf8);
    EXPECT_EQ("new", ReadBytes(path));
}

TEST_F(TextFilesTest, ReadingStopsAtTheFirstNul)
{
    const std::wstring utf16 = temp / L"nul16.txt";
    // Reading ends at the first NUL code unit, so "a b NUL c" gives "ab".
    WriteBytes(utf16, std::string("a\0b\0\0\0c\0", 8));
    std::wstring text;
    ReadTxtFileToBuffer(utf16, text, Utf16);
    EXPECT_EQ(L"ab", text);

    const std::wstring odd = temp / L"odd16.txt";
    // An odd final byte is dropped.
    WriteBytes(odd, std::string("a\0b", 3));
    ReadTxtFileToBuffer(odd, text, Utf16);
    EXPECT_EQ(L"ab", text);

    const std::wstring utf8 = temp / L"nul8.txt";
    WriteBytes(utf8, std::string("ab\0cd", 5));
    ReadTxtFileToBuffer(utf8, text, Utf8);
    EXPECT_EQ(L"ab", text);

    const std::wstring empty = temp / L"empty.txt";
    WriteBytes(empty, "");
    // Reading an empty file clears the previous content of the output string.
    for (FileEncoding encoding : {Utf8, Utf16, Ansi}) {
        text = L"old";
        ReadTxtFileToBuffer(empty, text, encoding);
        EXPECT_EQ(L"", text);
    }
}

TEST_F(TextFilesTest, EmptyTextIsRefusedBeforeTheFileIsTouched)
{
    const std::wstring path = temp / L"never.txt";
    // The empty text is refused before the file is opened, so no file is created. Error is caught
    // as well, so InvalidParameter derives from it.
    EXPECT_THROW(WriteTxtFileFromBuffer(path, L"", Utf8), InvalidParameter);
    EXPECT_FALSE(Exists(path));
    const std::wstring existing = temp / L"kept.txt";
    WriteBytes(existing, "kept");
    EXPECT_THROW(WriteTxtFileFromBuffer(existing, L"", Utf16), Error);
    EXPECT_EQ("kept", ReadBytes(existing));
}

TEST_F(TextFilesTest, TextThatCannotBeEncodedLeavesTheFileAlone)
{
    const std::wstring path = temp / L"kept.txt";
    WriteBytes(path, "kept");
    // A lone high surrogate has no UTF-8 form. The file keeps its old bytes, so encoding happens
    // before the file is truncated.
    const std::wstring loneSurrogate(1, static_cast<wchar_t>(0xD800));
    EXPECT_THROW(WriteTxtFileFromBuffer(path, L"x" + loneSurrogate, Utf8), EncodingError);
    EXPECT_EQ("kept", ReadBytes(path));
}

TEST_F(TextFilesTest, InvalidUtf8IsAnEncodingError)
{
    const std::wstring path = temp / L"bad.txt";
    // The text ends in the middle of a multi-byte sequence. The output string keeps its old value.
    WriteBytes(path, "ok \xC3");
    std::wstring text = L"untouched";
    EXPECT_THROW(ReadTxtFileToBuffer(path, text, Utf8), EncodingError);
    EXPECT_EQ(L"untouched", text);
}

TEST_F(TextFilesTest, FileSystemErrorsCarryCodeAndPath)
{
    struct Case
    {
        std::function<void()> action;
        std::wstring path;
        DWORD code;
    };
    std::wstring text;
    const std::wstring missing = temp / L"missing.txt";
    const std::wstring missingDirectory = temp / L"nowhere\\x.txt";
    const std::wstring directory = temp.Path();
    // Each action must throw an OSError that is a FileSystemError and records the Win32 code and
    // the path involved. Writing to a directory, for example, gives ERROR_ACCESS_DENIED.
    const Case cases[] = {
        {[&] { ReadTxtFileToBuffer(missing, text, Utf8); }, missing, ERROR_FILE_NOT_FOUND},
        {[&] { WriteTxtFileFromBuffer(missingDirectory, L"x", Utf16); }, missingDirectory,
         ERROR_PATH_NOT_FOUND},
        {[&] { WriteTxtFileFromBuffer(directory, L"x", Ansi); }, directory, ERROR_ACCESS_DENIED},
        {[&] { ConvertUnicodePathToNarrowCString(missing); }, missing, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        try {
            c.action();
            // Reached only when the action did not throw.
            ADD_FAILURE() << "no exception for " << c.path;
        } catch (const OSError& error) {
            EXPECT_TRUE(dynamic_cast<const FileSystemError*>(&error));
            const boost::system::error_code* code = boost::get_error_info<ErrorInfo::OSErrorCodeInfo>(error);
            ASSERT_TRUE(code);
            EXPECT_EQ(static_cast<int>(c.code), code->value()) << c.path;
            // The category is compared by address, since each system_category call returns the
            // same object.
            EXPECT_EQ(&boost::system::system_category(), &code->category());
            const std::wstring* path = boost::get_error_info<ErrorInfo::PathInfo>(error);
            ASSERT_TRUE(path);
            EXPECT_EQ(c.path, *path);
        }
    }
}

TEST_F(TextFilesTest, NarrowPathOfAnExistingFileLeadsBackToIt)
{
    // The Chinese characters have no form in most ANSI code pages. The narrow path must still lead
    // back to the file and contain no '?' replacement characters.
    const std::wstring path = temp / L"\u00fcber lange Datei \u4e2d\u6587.txt";
    WriteBytes(path, "x");
    const std::string narrow = ConvertUnicodePathToNarrowCString(path);
    std::wstring back;
    ASSERT_TRUE(Tools::StringTools::AnsiToWide(narrow, back));
    EXPECT_TRUE(PathExists(back)) << back;
    EXPECT_EQ(std::string::npos, narrow.find('?'));
}

TEST_F(TextFilesTest, CdaHeaderFields)
{
    // A zeroed header of CdaHeaderSize bytes with the text marks at offsets 0, 8 and 12. Field
    // bytes are set at offsets 22, 28, 32, 41 and 42 to match the values expected below.
    std::string header(CdaHeaderSize, '\0');
    header.replace(0, 4, "RIFF");
    header.replace(8, 4, "CDDA");
    header.replace(12, 4, "fmt ");
    header[22] = '\x05';
    header[23] = '\x00';
    header.replace(28, 4, std::string("\x10\x27\x00\x00", 4));
    header.replace(32, 4, std::string("\x20\x4E\x01\x00", 4));
    header[41] = 7;
    header[42] = 3;
    const std::wstring track = temp / L"Track05.cda";
    // Bytes after the header are ignored.
    WriteBytes(track, header + "trailing");
    const unsigned char* read = Detail::ReadCdaHeaderFile(track);
    ASSERT_TRUE(read);
    EXPECT_EQ(187, Detail::CdaTrackLength(read));
    EXPECT_EQ(5, Detail::CdaTrackNumber(read));
    EXPECT_EQ(10000, Detail::CdaFirstSector(read));
    EXPECT_EQ(85536, Detail::CdaSectorCount(read));

    // Not on a CD-ROM drive: no header.
    EXPECT_EQ(nullptr, ReadCdaHeader(track));
    EXPECT_EQ(0, GetCdaTrackLength(track));
    EXPECT_EQ(0, GetCdaTrackNumber(track));

    const std::wstring negative = temp / L"negative.cda";
    // The field is read as a signed number, so these two bytes give -1.
    header[22] = '\xFF';
    header[23] = '\xFF';
    WriteBytes(negative, header);
    read = Detail::ReadCdaHeaderFile(negative);
    ASSERT_TRUE(read);
    EXPECT_EQ(-1, Detail::CdaTrackNumber(read));

    const std::wstring shortFile = temp / L"short.cda";
    // A file one byte too short, a wrong RIFF mark or a missing file all give nullptr.
    WriteBytes(shortFile, header.substr(0, CdaHeaderSize - 1));
    EXPECT_EQ(nullptr, Detail::ReadCdaHeaderFile(shortFile));
    const std::wstring wrongMark = temp / L"wrong.cda";
    WriteBytes(wrongMark, "RIFX" + header.substr(4));
    EXPECT_EQ(nullptr, Detail::ReadCdaHeaderFile(wrongMark));
    EXPECT_EQ(nullptr, Detail::ReadCdaHeaderFile(temp / L"missing.cda"));
    EXPECT_FALSE(IsAudioCdFolder(temp / L"missing"));
}

} // namespace
