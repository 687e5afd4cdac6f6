/*
 * Tests the file-system helpers against real files inside a fresh temporary directory per test.
 * The helpers covered are existence checks, recursive creation and deletion, paths over 260
 * characters, choosing a free numbered file name, copying and moving with automatic directories,
 * shell deletion, short and long path forms, file queries and handle opening, and device-path
 * translation. Name choice builds on FixNameErrors, so its exceptions are rethrown with the
 * destination directory attached. Copy failures carry the OS error code and the paths involved.
 * Record reads those error records and turns a missing one into a test failure.
 */
#include "tests/tools/TempDirectory.h"
#include "tests/tools/Wine.h"
#include "tools/FileTools.h"

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

using namespace Tools::FileTools;
using corvane::test::Exists;
using corvane::test::ReadBytes;
using corvane::test::TempDirectory;
using corvane::test::WriteBytes;

namespace {

// Reads one boost error-info record from the exception. If the record is absent, it adds a failure
// and returns a default value, so the checks that follow still run.
template <typename Info, typename E>
typename Info::value_type Record(const E& error)
{
    const typename Info::value_type* value = boost::get_error_info<Info>(error);
    if (!value) {
        ADD_FAILURE() << "record missing";
        return typename Info::value_type();
    }
    return *value;
}

// Each test gets its own TempDirectory; "temp / name" forms a path inside it.
class FileSystemTest : public ::testing::Test
{
protected:
    TempDirectory temp;
};

TEST_F(FileSystemTest, ExistenceTests)
{
    WriteBytes(temp / L"file.txt", "x");
    EXPECT_TRUE(DirectoryExists(temp.Path()));
    // A trailing backslash does not stop a directory from being found, and a file is not a
    // directory.
    EXPECT_TRUE(DirectoryExists(temp.Path() + L"\\"));
    EXPECT_TRUE(PathExists(temp.Path()));
    EXPECT_TRUE(PathExists(temp / L"file.txt"));
    EXPECT_FALSE(DirectoryExists(temp / L"file.txt"));
    EXPECT_FALSE(PathExists(temp / L"missing"));
    // The ".." after the missing "sub" still resolves to the file, so the path is not checked
    // component by component.
    EXPECT_TRUE(PathExists(temp.Path() + L"/sub/../file.txt"));
}

TEST_F(FileSystemTest, CreateDirectoriesMakesEveryMissingParent)
{
    const std::wstring deep = temp / L"a\\b/c\\d";
    // Forward and back slashes may be mixed. Asking again for an existing tree, or for a path with
    // a trailing separator, still returns true, and MakeDirectory on an existing directory is also
    // true.
    EXPECT_TRUE(CreateDirectories(deep));
    EXPECT_TRUE(DirectoryExists(temp / L"a\\b\\c\\d"));
    EXPECT_TRUE(CreateDirectories(deep));
    EXPECT_TRUE(CreateDirectories(temp / L"a\\b\\e\\"));
    EXPECT_TRUE(DirectoryExists(temp / L"a\\b\\e"));
    EXPECT_TRUE(MakeDirectory(temp / L"a"));

    WriteBytes(temp / L"blocker", "x");
    // Creation fails when a component is a file. MakeDirectory does not create missing parents.
    EXPECT_FALSE(CreateDirectories(temp / L"blocker\\sub"));
    EXPECT_FALSE(MakeDirectory(temp / L"missing\\sub"));
}

TEST_F(FileSystemTest, PathsLongerThan260CharactersWork)
{
    std::wstring deep = temp.Path();
    // Six components of 60 characters plus separators add 366 characters, well past the
    // 260-character limit of plain Win32 paths.
    for (int i = 0; i < 6; ++i)
        deep += L"\\" + std::wstring(60, wchar_t(L'a' + i));
    ASSERT_GT(deep.size(), 360u);
    ASSERT_TRUE(CreateDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    const std::wstring file = deep + L"\\long.txt";
    WriteTxtFileFromBuffer(file, L"deep", Utf8);
    EXPECT_TRUE(PathExists(file));
    // The UTF-8 text "deep" is written as exactly 4 bytes, so no byte-order mark is prepended.
    EXPECT_EQ(4u, GetFileSize64(file));
    EXPECT_TRUE(DeleteDirectoryTree(temp / std::wstring(60, L'a')));
    EXPECT_FALSE(PathExists(temp / std::wstring(60, L'a')));
}

TEST_F(FileSystemTest, DeleteDirectoryTreeRemovesEverything)
{
    const std::wstring root = temp / L"tree";
    ASSERT_TRUE(CreateDirectories(root + L"\\x\\y\\z"));
    ASSERT_TRUE(CreateDirectories(root + L"\\empty"));
    WriteBytes(root + L"\\top.txt", "1");
    WriteBytes(root + L"\\x\\mid.bin", "22");
    WriteBytes(root + L"\\x\\y\\z\\leaf", "333");
    // A trailing separator is accepted. Only the tree itself is removed, and a second delete of
    // the missing tree returns false.
    EXPECT_TRUE(DeleteDirectoryTree(root + L"\\"));
    EXPECT_FALSE(Exists(root));
    EXPECT_TRUE(Exists(temp.Path()));
    EXPECT_FALSE(DeleteDirectoryTree(root));
}

TEST_F(FileSystemTest, ChooseNamePicksTheFirstFreeVariant)
{
    // The plain name is used while free, then "(2)", "(3)" and so on. A trailing separator on the
    // directory does not change the name, and ChoosePath joins without doubling the separator.
    // Illegal characters in the root are corrected with the given character.
    EXPECT_EQ(L"a.txt", ChooseName(temp.Path(), L"a", L'_', L"txt"));
    WriteBytes(temp / L"a.txt", "");
    EXPECT_EQ(L"a(2).txt", ChooseName(temp.Path(), L"a", L'_', L"txt"));
    WriteBytes(temp / L"a(2).txt", "");
    EXPECT_EQ(L"a(3).txt", ChooseName(temp.Path(), L"a", L'_', L"txt"));
    EXPECT_EQ(L"a(3).txt", ChooseName(temp.Path() + L"\\", L"a", L'_', L"txt"));
    EXPECT_EQ(temp / L"a(3).txt", ChoosePath(temp.Path() + L"\\", L"a", L'_', L"txt"));
    EXPECT_EQ(L"b_c.txt", ChooseName(temp.Path(), L"b?c", L'_', L"txt"));
}

TEST_F(FileSystemTest, ChooseNameAttachesTheDirectoryToItsErrors)
{
    try {
        ChooseName(temp.Path(), L"a", L'.', L"txt");
        FAIL() << "no exception";
    } catch (const IllegalCorrectiveChar& error) {
        // The exception from the corrective-character check comes back with the directory it was
        // choosing in, alongside the original character record.
        EXPECT_EQ(temp.Path(), Record<ErrorInfo::DestinationDirectoryInfo>(error));
        EXPECT_EQ(L'.', Record<ErrorInfo::IllegalFileNameCharInfo>(error));
    }
}

TEST_F(FileSystemTest, ChooseNameRunsOutWhenNoNumberFits)
{
    // The plain name fits; "(2)" makes the decoration 256 characters long.
    const std::wstring extension(252, L'e');
    // The plain name, 1+1+252 = 254 characters, is taken, so the first variant tried is "(2)". It
    // is rejected as too long, and the error becomes FileNameVariantsHaveRunOut carrying the
    // directory exactly as passed and each name part.
    WriteBytes(temp / (L"a." + extension), "");
    const std::wstring directory = temp.Path() + L"\\";
    try {
        ChooseName(directory, L"a", L'_', extension);
        FAIL() << "no exception";
    } catch (const FileNameVariantsHaveRunOut& error) {
        EXPECT_EQ(directory, Record<ErrorInfo::DestinationDirectoryInfo>(error));
        EXPECT_EQ(L"", Record<ErrorInfo::FileNamePrefixInfo>(error));
        EXPECT_EQ(L"a", Record<ErrorInfo::FileNameRootInfo>(error));
        EXPECT_EQ(L"", Record<ErrorInfo::FileNameSuffixInfo>(error));
        EXPECT_EQ(extension, Record<ErrorInfo::FileNameExtInfo>(error));
    }
}

TEST_F(FileSystemTest, CopyFileIntoTakesTheNextFreeName)
{
    const std::wstring source = temp / L"src\\report.txt";
    ASSERT_TRUE(CreateDirectories(temp / L"src"));
    WriteBytes(source, "report body");
    const std::wstring target = temp / L"dst";
    ASSERT_TRUE(CreateDirectories(target));
    WriteBytes(target + L"\\report.txt", "old");
    WriteBytes(target + L"\\report(2).txt", "older");

    // The copy keeps the source file name, skips the two existing names, leaves them unchanged,
    // and returns the full path it chose. With a trailing separator the next copy lands on "(4)".
    EXPECT_EQ(target + L"\\report(3).txt", CopyFileInto(source, target));
    EXPECT_EQ("report body", ReadBytes(target + L"\\report(3).txt"));
    EXPECT_EQ("old", ReadBytes(target + L"\\report.txt"));
    EXPECT_EQ(target + L"\\report(4).txt", CopyFileInto(source, target + L"\\"));
}

TEST_F(FileSystemTest, CopyFileIntoMakesTheDirectory)
{
    const std::wstring source = temp / L"plain";
    WriteBytes(source, "no extension");
    const std::wstring target = temp / L"new\\nested";
    // The missing "new\nested" chain is created, and a name without an extension is copied as is.
    EXPECT_EQ(target + L"\\plain", CopyFileInto(source, target));
    EXPECT_EQ("no extension", ReadBytes(target + L"\\plain"));
}

TEST_F(FileSystemTest, CopyFileIntoReportsFailures)
{
    const std::wstring missing = temp / L"missing.txt";
    try {
        CopyFileInto(missing, temp / L"out");
        FAIL() << "no exception";
    } catch (const Error& error) {
        // A missing source raises FileCopyingError, which is caught through the Error base. It
        // carries the system error code in the system category, the source path, the destination
        // directory and the intended file name.
        ASSERT_TRUE(dynamic_cast<const FileCopyingError*>(&error));
        const boost::system::error_code code = Record<ErrorInfo::OSErrorCodeInfo>(error);
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, code.value());
        EXPECT_EQ(&boost::system::system_category(), &code.category());
        EXPECT_EQ(missing, Record<ErrorInfo::PathInfo>(error));
        EXPECT_EQ(temp / L"out", Record<ErrorInfo::DestinationDirectoryInfo>(error));
        EXPECT_EQ(L"missing.txt", Record<ErrorInfo::DestinationFileNameInfo>(error));
    }

    const std::wstring source = temp / L"data.bin";
    WriteBytes(source, "d");
    WriteBytes(temp / L"blocker", "");
    try {
        CopyFileInto(source, temp / L"blocker\\sub");
        FAIL() << "no exception";
    } catch (const FileSystemError& error) {
        // When a file blocks the destination directory, the failure is a FileSystemError with a
        // nonzero OS code and the same path records.
        EXPECT_NE(0, Record<ErrorInfo::OSErrorCodeInfo>(error).value());
        EXPECT_EQ(source, Record<ErrorInfo::PathInfo>(error));
        EXPECT_EQ(temp / L"blocker\\sub", Record<ErrorInfo::DestinationDirectoryInfo>(error));
        EXPECT_EQ(L"data.bin", Record<ErrorInfo::DestinationFileNameInfo>(error));
    }
}

TEST_F(FileSystemTest, MoveFileCreatingDirectories)
{
    const std::wstring source = temp / L"move.txt";
    WriteBytes(source, "moved");
    const std::wstring destination = temp / L"m1\\m2\\moved.txt";
    // The result is 0 on success and a Windows error code otherwise. The third argument takes
    // flags such as MOVEFILE_REPLACE_EXISTING.
    EXPECT_EQ(0u, MoveFileCreatingDirectories(source, destination, 0));
    EXPECT_EQ("moved", ReadBytes(destination));
    EXPECT_FALSE(Exists(source));

    // A failed move takes back the directories it made.
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
              MoveFileCreatingDirectories(source, temp / L"n1\\n2\\x.txt", 0));
    EXPECT_FALSE(Exists(temp / L"n1"));

    WriteBytes(source, "again");
    // Without the replace flag an existing destination gives ERROR_ALREADY_EXISTS and the source
    // stays. With the flag the destination is overwritten.
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), MoveFileCreatingDirectories(source, destination, 0));
    EXPECT_TRUE(Exists(source));
    EXPECT_EQ(0u, MoveFileCreatingDirectories(source, destination, MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ("again", ReadBytes(destination));
}

TEST_F(FileSystemTest, DeleteWithShell)
{
    ASSERT_TRUE(CreateDirectories(temp / L"shell\\inner"));
    WriteBytes(temp / L"shell\\inner\\f.txt", "x");
    WriteBytes(temp / L"single.txt", "x");
    // A directory is deleted with its contents, and trailing mixed separators are accepted. An
    // empty path and a drive root are refused with ERROR_INVALID_PARAMETER instead of being passed
    // on.
    EXPECT_EQ(0, DeleteWithShell(temp / L"shell\\/"));
    EXPECT_FALSE(Exists(temp / L"shell"));
    EXPECT_EQ(0, DeleteWithShell(temp / L"single.txt"));
    EXPECT_FALSE(Exists(temp / L"single.txt"));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, DeleteWithShell(L""));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, DeleteWithShell(L"C:\\"));
}

TEST_F(FileSystemTest, FullLongAndShortPaths)
{
    const std::wstring longName = temp / L"A rather long file name.text";
    WriteBytes(longName, "x");

    std::wstring shortPath;
    // The short form has no spaces in its name. Both conversions return 0 on success.
    ASSERT_EQ(0u, GetShortPath(longName, shortPath));
    EXPECT_TRUE(PathExists(shortPath));
    EXPECT_EQ(std::wstring::npos, GetFileName(shortPath).find(L' '));
    std::wstring longPath;
    ASSERT_EQ(0u, GetLongPath(shortPath, longPath));
    EXPECT_TRUE(PathExists(longPath));
    // Wine hands back a path with the long-path prefix unexpanded.
    if (!corvane::test::RunningUnderWine()) {
        EXPECT_EQ(0, _wcsicmp(longName.c_str(), longPath.c_str())) << longPath;
    }

    std::wstring untouched = L"untouched";
    // A failed lookup returns nonzero and leaves the output string as it was.
    EXPECT_NE(0u, GetShortPath(temp / L"missing", untouched));
    EXPECT_EQ(L"untouched", untouched);

    // The ".." is resolved before the "\\?\" prefix is added. A path that already has the prefix
    // is returned unchanged.
    const std::wstring full = GetFullLongPath(temp.Path() + L"\\x\\..\\y");
    EXPECT_EQ(L"\\\\?\\" + temp.Path() + L"\\y", full);
    EXPECT_EQ(L"\\\\?\\C:\\x", GetFullLongPath(L"\\\\?\\C:\\x"));
}

TEST_F(FileSystemTest, FileQueries)
{
    const std::wstring file = temp / L"sized.bin";
    WriteBytes(file, std::string(1234, 'z'));
    EXPECT_EQ(1234u, GetFileSize64(file));
    EXPECT_NE(0u, GetLastWriteTime(file));
    // A missing file reports size 0 and time 0 rather than failing.
    EXPECT_EQ(0u, GetFileSize64(temp / L"missing"));
    EXPECT_EQ(0u, GetLastWriteTime(temp / L"missing"));

    EXPECT_TRUE(CanOpen(file, GENERIC_READ));
    // With access 0 CanOpen is true even for a missing file; only a real access request fails.
    EXPECT_TRUE(CanOpen(temp / L"missing", 0));
    EXPECT_FALSE(CanOpen(temp / L"missing", GENERIC_READ));

    // OpenFileHolder always returns a holder; on failure it holds INVALID_HANDLE_VALUE, as
    // OpenVolume does for an empty name.
    const HTL::HandleHolder held = OpenFileHolder(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    EXPECT_NE(INVALID_HANDLE_VALUE, HTL::KernelHandleHold::Get(held));
    const HTL::HandleHolder failed = OpenFileHolder(temp / L"missing", GENERIC_READ, 0, OPEN_EXISTING, 0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, HTL::KernelHandleHold::Get(failed));
    EXPECT_EQ(INVALID_HANDLE_VALUE, HTL::KernelHandleHold::Get(OpenVolume(L"", GENERIC_READ)));

    // These expect the temporary directory to be on a fixed drive with no reparse point on its
    // path.
    EXPECT_EQ(static_cast<UINT>(DRIVE_FIXED), GetDriveTypeOfPath(file));
    EXPECT_FALSE(HasReparsePointOnPath(file));
}

TEST_F(FileSystemTest, DevicePathsBecomeDrivePaths)
{
    wchar_t target[1024] = {};
    // QueryDosDeviceW gives the device path behind C:. The helper must map that prefix back to
    // "C:".
    ASSERT_NE(0u, QueryDosDeviceW(L"C:", target, 1024));
    EXPECT_EQ(L"C:\\dir\\f.txt", DevicePathToDrivePath(std::wstring(target) + L"\\dir\\f.txt", L"fallback"));
    EXPECT_EQ(L"fallback", DevicePathToDrivePath(L"\\Device\\NoSuchVolume\\f.txt", L"fallback"));
    // An unknown device, or a known prefix that is not followed by a separator, returns the
    // fallback instead.
    EXPECT_EQ(L"fallback", DevicePathToDrivePath(std::wstring(target) + L"more\\f.txt", L"fallback"));
}

TEST_F(FileSystemTest, ModuleDirectory)
{
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(0, module, MAX_PATH);
    // The module directory is compared with the directory part of the executable's full path.
    EXPECT_EQ(GetDirectoryName(module), GetModuleDirectory());
    EXPECT_TRUE(DirectoryExists(GetModuleDirectory()));
}

} // namespace
