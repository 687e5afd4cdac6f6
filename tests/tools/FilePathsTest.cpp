/*
 * Tests the path helpers that classify, split, join, normalize and repair Windows paths written as
 * wide strings. The covered forms are drive-absolute, drive-relative, rooted, relative, UNC and
 * "\\?\" long paths. Cases are tables of input and expected output, checked in a loop that streams
 * the input on failure. MakeValidPath and GetPosAfterDriveName throw FilePathNameError carrying
 * the offending path, and the other helpers are checked only for their returned strings.
 */
#include "tools/FilePaths.h"

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

using namespace Tools::FileTools;

namespace {

// An input path and the single result one helper must produce for it.
struct PathCase
{
    std::wstring path;
    std::wstring expected;
};

TEST(FilePaths, GetPosAfterDriveName)
{
    // The index given is where the drive letter is expected. The result is the position just after
    // its colon, so "\\?\C:" read at 4 gives 6.
    EXPECT_EQ(2u, Detail::GetPosAfterDriveName(L"C:\\x", 0));
    EXPECT_EQ(6u, Detail::GetPosAfterDriveName(L"\\\\?\\C:\\x", 4));
    EXPECT_EQ(3u, Detail::GetPosAfterDriveName(L"xd:", 1));
    // Inputs that must throw: no colon, an empty path, a digit or wrong separator for the drive,
    // an index not on a letter, an index past the end, and the largest unsigned index.
    struct Bad
    {
        std::wstring path;
        unsigned index;
    };
    const Bad bad[] = {{L"C", 0},  {L"", 0},   {L"1:", 0},          {L"C;", 0},
                       {L"C:", 1}, {L"C:", 5}, {L"C:", 0xFFFFFFFFu}};
    for (const Bad& b : bad) {
        try {
            Detail::GetPosAfterDriveName(b.path, b.index);
            ADD_FAILURE() << "no exception for " << b.path << " at " << b.index;
        } catch (const FilePathNameError& error) {
            // Each failure must attach the whole path it was given, not the part after the index.
            const std::wstring* path = boost::get_error_info<ErrorInfo::PathInfo>(error);
            ASSERT_TRUE(path);
            EXPECT_EQ(b.path, *path);
        }
    }
}

TEST(FilePaths, MakeValidPath)
{
    // Each illegal character becomes '-'. Reserved names such as " lpt1 " or "Nul" become a single
    // "-" after trimming, whatever their case. Spaces around components are trimmed. A trailing
    // dot is replaced only at the end of a name, so "x.." becomes "x.-" while "." and ".."
    // components stay. Slashes are collapsed to one backslash, and "\\server\share", "\\?\" and
    // "\\?\UNC\" prefixes are kept.
    const PathCase cases[] = {
        {L"C:\\a<b\\con\\x.", L"C:\\a-b\\-\\x-"},
        {L"C:/a//b/", L"C:\\a\\b\\"},
        {L"C:x?", L"C:x-"},
        {L"\\\\server\\share\\na|me", L"\\\\server\\share\\na-me"},
        {L"\\\\?\\C:\\x?\\y", L"\\\\?\\C:\\x-\\y"},
        {L"\\\\?\\UNC\\server\\share\\a*", L"\\\\?\\UNC\\server\\share\\a-"},
        {L"\\rooted\\ x \\y", L"\\rooted\\x\\y"},
        {L"..\\.\\x..", L"..\\.\\x.-"},
        {L"dir\\ lpt1 \\Nul\\f", L"dir\\-\\-\\f"},
        {L"a", L"a"},
        {L"", L""},
        {L"a\\b\\", L"a\\b\\"},
        {L"tab\there\\x", L"tab-here\\x"},
        {L"C:\\d\\y.", L"C:\\d\\y-"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.expected, MakeValidPath(c.path)) << c.path;
    // A digit where a drive letter should be throws, both in a plain path and after the long-path
    // prefix.
    EXPECT_THROW(MakeValidPath(L"1:\\x"), FilePathNameError);
    EXPECT_THROW(MakeValidPath(L"\\\\?\\1:y"), FilePathNameError);
}

TEST(FilePaths, LongForms)
{
    // Only drive-absolute paths get the "\\?\" prefix, with slashes normalized on the way. A path
    // with a "." or ".." component is left as is, but names that merely contain dots, such as
    // "a..b" or ".c", still get the prefix.
    const PathCase toLong[] = {
        {L"C:\\a/b", L"\\\\?\\C:\\a\\b"},
        {L"c:\\a\\\\b\\", L"\\\\?\\c:\\a\\b\\"},
        {L"rel\\x", L"rel\\x"},
        {L"C:x", L"C:x"},
        {L"\\\\server\\share\\x", L"\\\\server\\share\\x"},
        {L"\\\\?\\C:\\x", L"\\\\?\\C:\\x"},
        {L"\\rooted\\x", L"\\rooted\\x"},
        {L"C:\\a\\..\\b", L"C:\\a\\..\\b"},
        {L"C:\\a\\.", L"C:\\a\\."},
        {L"C:\\a..b\\.c", L"\\\\?\\C:\\a..b\\.c"},
    };
    for (const PathCase& c : toLong)
        EXPECT_EQ(c.expected, ToLongPath(c.path)) << c.path;
    // FromLongPath removes the prefix and turns "\\?\UNC\", in any case, back into "\\". Paths
    // without the prefix pass through.
    const PathCase fromLong[] = {
        {L"\\\\?\\C:\\x", L"C:\\x"},
        {L"\\\\?\\unc\\server\\s\\x", L"\\\\server\\s\\x"},
        {L"\\\\?\\UNC\\server\\s", L"\\\\server\\s"},
        {L"C:\\x", L"C:\\x"},
        {L"\\\\server\\s", L"\\\\server\\s"},
    };
    for (const PathCase& c : fromLong)
        EXPECT_EQ(c.expected, FromLongPath(c.path)) << c.path;
}

TEST(FilePaths, CombinePath)
{
    struct Case
    {
        std::wstring first, second, expected;
    };
    // One separator is placed between the parts. Leading separators of the second part are dropped
    // and its own separators become backslashes. A trailing separator of the first part is kept as
    // written, so "C:\a/" + "\b" gives "C:\a/b". "C:" + "x" gives "C:\x", and an empty side
    // returns the other side.
    const Case cases[] = {
        {L"C:\\a", L"b", L"C:\\a\\b"},   {L"C:\\a\\", L"b", L"C:\\a\\b"},
        {L"C:\\a/", L"\\b", L"C:\\a/b"}, {L"C:\\a", L"//b\\c", L"C:\\a\\b\\c"},
        {L"C:\\a", L"", L"C:\\a"},       {L"", L"b", L"b"},
        {L"C:", L"x", L"C:\\x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CombinePath(c.first, c.second)) << c.first << L" + " << c.second;
}

TEST(FilePaths, RootsAndKinds)
{
    struct Case
    {
        std::wstring path, root;
        bool unc, absolute, relative;
    };
    // A rooted path such as "\x" counts as neither absolute nor relative. A drive-relative "C:x"
    // counts as relative. The root keeps a forward slash after a drive but becomes "\" for a
    // leading "/".
    const Case cases[] = {
        {L"C:\\x", L"C:\\", false, true, false}, {L"C:/x", L"C:/", false, true, false},
        {L"C:x", L"C:", false, false, true},     {L"\\x", L"\\", false, false, false},
        {L"/x", L"\\", false, false, false},     {L"\\\\srv\\s", L"\\\\", true, true, false},
        {L"x\\y", L"", false, false, true},      {L"", L"", false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.root, GetRoot(c.path)) << c.path;
        EXPECT_EQ(c.unc, IsUncPath(c.path)) << c.path;
        EXPECT_EQ(c.absolute, IsAbsolutePath(c.path)) << c.path;
        EXPECT_EQ(c.relative, IsRelativePath(c.path)) << c.path;
    }
}

TEST(FilePaths, Slashes)
{
    // Every run of mixed slashes becomes one backslash, including the leading pair of a UNC path.
    const PathCase normalized[] = {
        {L"a//\\b/c", L"a\\b\\c"}, {L"\\\\srv", L"\\srv"}, {L"", L""}, {L"abc", L"abc"}, {L"/", L"\\"}};
    for (const PathCase& c : normalized)
        EXPECT_EQ(c.expected, NormalizeSlashes(c.path)) << c.path;
    // Only one trailing separator is removed, and a bare root such as "C:\" or "\" keeps its
    // separator.
    const PathCase directories[] = {{L"C:/a/", L"C:\\a"},
                                    {L"C:\\", L"C:\\"},
                                    {L"\\", L"\\"},
                                    {L"a\\b", L"a\\b"},
                                    {L"a\\b\\\\", L"a\\b\\"}};
    for (const PathCase& c : directories)
        EXPECT_EQ(c.expected, NormalizeDirectoryPath(c.path)) << c.path;
}

TEST(FilePaths, NamesAndDirectories)
{
    struct Case
    {
        std::wstring path, name, directory, stem, extension, parent;
    };
    // A path ending in a separator is treated as all name: its directory is empty, yet its parent
    // drops the separator. The directory of "C:\a" is "C:" without a backslash. The extension is
    // the text after the last dot only, so ".hidden" has an empty stem.
    const Case cases[] = {
        {L"C:\\d.x\\f.txt", L"f.txt", L"C:\\d.x", L"f", L"txt", L"C:\\d.x"},
        {L"f", L"f", L"", L"f", L"", L""},
        {L"a/b.tar.gz", L"b.tar.gz", L"a", L"b.tar", L"gz", L"a"},
        {L"C:\\a\\", L"C:\\a\\", L"", L"C:\\a\\", L"", L"C:\\a"},
        {L"C:\\a", L"a", L"C:", L"a", L"", L"C:"},
        {L"C:\\", L"C:\\", L"", L"C:\\", L"", L""},
        {L"dir\\.hidden", L".hidden", L"dir", L"", L"hidden", L"dir"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.name, GetFileName(c.path)) << c.path;
        EXPECT_EQ(c.directory, GetDirectoryName(c.path)) << c.path;
        EXPECT_EQ(c.stem, GetFileNameWithoutExt(c.path)) << c.path;
        EXPECT_EQ(c.extension, GetExtension(c.path)) << c.path;
        EXPECT_EQ(c.parent, GetParentDirectory(c.path)) << c.path;
    }
}

TEST(FilePaths, ShortenForDisplay)
{
    const std::wstring twenty = L"abcdefghijklmnopqrst";
    // For 20 characters and a limit of 11, 4 leading and 4 trailing characters surround "...":
    // 4+3+4 = 11. A limit of 12 gives the same 11-character result. Limits below 3 cut the dots
    // themselves.
    EXPECT_EQ(L"abcd...qrst", ShortenForDisplay(twenty, 11));
    EXPECT_EQ(L"abcd...qrst", ShortenForDisplay(twenty, 12));
    EXPECT_EQ(twenty, ShortenForDisplay(twenty, 20));
    EXPECT_EQ(L"...", ShortenForDisplay(twenty, 3));
    EXPECT_EQ(L"..", ShortenForDisplay(twenty, 2));
    EXPECT_EQ(L"", ShortenForDisplay(twenty, 0));
}

} // namespace
