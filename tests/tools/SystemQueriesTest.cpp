/*
 * Tests the query functions of Tools::SystemTools: OS version checks and the version name, process
 * and thread facts, locale strings, the user name, RID and folders, the module path, GUIDs, system
 * error text, unique file names and the browser Accept-Language setting. Results are compared with
 * independent Windows calls such as GetVersionExW and GetEnvironmentVariableW, or matched against
 * regular expressions. BrowserLanguageTest saves the registry value it changes in SetUp and puts
 * it back in TearDown.
 */
#include "tests/tools/TempDirectory.h"
#include "tests/tools/Wine.h"
#include "tools/FileTools.h"
#include "tools/StringTools.h"
#include "tools/SystemTools.h"

#include <boost/format.hpp>
#include <gtest/gtest.h>
#include <regex>
#include <shlobj.h>
#include <thread>

using namespace Tools::SystemTools;
using corvane::test::TempDirectory;
using corvane::test::WriteBytes;

namespace {

// The version GetVersionExW reports to this process is the reference that the checks below are
// compared with.
OSVERSIONINFOW RunningVersion()
{
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    GetVersionExW(&info);
    return info;
}

bool Matches(const std::wstring& text, const wchar_t* pattern)
{
    // regex_match needs the whole text to match, not just a part of it.
    return std::regex_match(text, std::wregex(pattern));
}

TEST(SystemQueries, OsVersionChecks)
{
    const OSVERSIONINFOW running = RunningVersion();
    const unsigned major = running.dwMajorVersion;
    const unsigned minor = running.dwMinorVersion;
    // Keeps the unsigned major - 1 below from wrapping around.
    ASSERT_GT(major, 1u);
    struct Case
    {
        unsigned major, minor;
        bool atLeast, expected;
    };
    // With atLeast false, only the exact version matches. With atLeast true, the major number
    // decides first: a lower major number passes even with a higher minor one, while the same
    // major number with a higher minor one fails.
    const Case cases[] = {
        {major, minor, false, true},    {major, minor, true, true},         {major - 1, minor, false, false},
        {major - 1, minor, true, true}, {major - 1, minor + 1, true, true}, {major, minor + 1, true, false},
        {major + 1, 0, true, false},    {major, minor + 1, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CheckOsVersion(c.major, c.minor, c.atLeast)) << c.major << "." << c.minor;
    EXPECT_TRUE(VerifyOsVersionAtLeast(major, minor));
    EXPECT_TRUE(VerifyOsVersionAtLeast(major - 1, minor + 1));
    EXPECT_FALSE(VerifyOsVersionAtLeast(major + 1, 0));
    // The test process is expected to run without compatibility mode.
    EXPECT_FALSE(IsCompatibilityMode());
    // Each Is/Verify pair must agree on the same system.
    EXPECT_EQ(IsVistaOrLater(), VerifyVistaOrLater());
    EXPECT_EQ(IsWindows7OrLater(), VerifyWindows7OrLater());
}

TEST(SystemQueries, OsVersionName)
{
    const OSVERSIONINFOW running = RunningVersion();
    // Gives, for example, "6.1.7601", which the name must start with.
    const std::wstring numbers = (boost::wformat(L"%1%.%2%.%3%") % running.dwMajorVersion %
                                  running.dwMinorVersion % running.dwBuildNumber)
                                     .str();
    const std::wstring name = GetOsVersionName();
    ASSERT_TRUE(Tools::StringTools::StartsWith(name, numbers)) << name;
    DWORD type = 0;
    // When a product type is known, a space and further text follow the numbers. at() throws if
    // the name ends right after the numbers, and that counts as a test failure.
    if (IsVistaOrLater() && GetProductType(type)) {
        EXPECT_EQ(L' ', name.at(numbers.size())) << name;
    }
    EXPECT_EQ(std::wstring::npos, name.find(L"Compatibility")) << name;
    // For example "0.0" or "1.0": digits, a dot, digits.
    EXPECT_TRUE(Matches(GetServicePackVersion(), L"[0-9]+\\.[0-9]+")) << GetServicePackVersion();
}

TEST(SystemQueries, ProcessAndThread)
{
    // The test program is expected to run natively, not as a 32-bit process on 64-bit Windows.
    EXPECT_FALSE(IsWow64());
    EXPECT_GE(GetProcessorCount(), 1u);
    bool guiWithWindow = false;
    std::thread([&] {
        // Creating a window turns the thread into a GUI thread. The check is made before the
        // window is destroyed.
        const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, 0, 0, 0, 0);
        guiWithWindow = IsGuiThread();
        DestroyWindow(window);
    }).join();
    EXPECT_TRUE(guiWithWindow);
    // Wine counts every thread as a GUI thread.
    if (!corvane::test::RunningUnderWine()) {
        bool guiInFreshThread = true;
        // A thread that has made no window calls is not a GUI thread.
        std::thread([&] { guiInFreshThread = IsGuiThread(); }).join();
        EXPECT_FALSE(guiInFreshThread);
    }
}

TEST(SystemQueries, Locale)
{
    // The code has the form "en-US". The name has the form "English_United States.1252": text, an
    // underscore, text, a dot and a number.
    EXPECT_TRUE(Matches(GetSystemLocaleCode(), L"[a-z]{2,3}-[A-Z]{2}")) << GetSystemLocaleCode();
    EXPECT_TRUE(Matches(GetSystemLocaleName(), L"[^_]+_[^.]+\\.[0-9]+")) << GetSystemLocaleName();
}

TEST(SystemQueries, UserAndFolders)
{
    wchar_t user[256] = {};
    ASSERT_NE(0u, GetEnvironmentVariableW(L"USERNAME", user, 256));
    // The names are compared without regard to case.
    EXPECT_EQ(0, _wcsicmp(user, GetCurrentUserName().c_str()));
    EXPECT_TRUE(Matches(GetUserRid(), L"[0-9]+")) << GetUserRid();

    EXPECT_TRUE(Tools::FileTools::DirectoryExists(GetSpecialFolderPath(CSIDL_WINDOWS)));
    // A folder id the system does not support gives an empty string, not an exception.
    EXPECT_EQ(L"", GetSpecialFolderPath(0x7FFF));
    EXPECT_FALSE(GetDesktopDirectory().empty());
    const std::wstring tempDirectory = GetTempDirectory();
    // The temporary directory ends with a backslash, unlike TempDirectory::Path.
    EXPECT_EQ(L'\\', tempDirectory.back());
    EXPECT_TRUE(Tools::FileTools::DirectoryExists(tempDirectory));
    EXPECT_TRUE(Tools::FileTools::PathExists(GetSystemDirectoryPath() + L"\\cmd.exe"));
}

TEST(SystemQueries, ModulePathAndDirectory)
{
    std::wstring path;
    // 0 means success.
    ASSERT_EQ(0u, GetModulePath(path));
    EXPECT_TRUE(Tools::FileTools::PathExists(path));
    EXPECT_EQ(0, _wcsicmp(L"exe", Tools::FileTools::GetExtension(path).c_str()));
    std::wstring directory;
    GetModuleDirectory(directory);
    EXPECT_EQ(L'\\', directory.back());
    // The directory keeps its final backslash, so joining it with the file name gives back the
    // full path.
    EXPECT_EQ(path, directory + Tools::FileTools::GetFileName(path));
}

TEST(SystemQueries, GuidStrings)
{
    const std::wstring first = CreateGuidString();
    // Braces around upper-case hex digits grouped 8-4-4-4-12. Two calls give different values.
    EXPECT_TRUE(Matches(first, L"\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}"))
        << first;
    EXPECT_NE(first, CreateGuidString());
}

TEST(SystemQueries, SystemErrorText)
{
    EXPECT_FALSE(GetSystemErrorText(ERROR_FILE_NOT_FOUND).empty());
    // A code with no message text gives an empty string.
    EXPECT_EQ(L"", GetSystemErrorText(0x20001234));
    // A message with an insert comes back with the insert as it is.
    EXPECT_NE(std::wstring::npos, GetSystemErrorText(ERROR_BAD_EXE_FORMAT).find(L"%1"));
}

TEST(SystemQueries, MakeUniqueFileName)
{
    TempDirectory temp;
    // The name is the directory, a backslash, the prefix and hex digits, and the file does not
    // exist yet.
    const std::wstring first = MakeUniqueFileName(temp.Path(), L"u");
    const std::wstring start = temp.Path() + L"\\u";
    ASSERT_TRUE(Tools::StringTools::StartsWith(first, start)) << first;
    EXPECT_TRUE(Matches(first.substr(start.size()), L"[0-9A-F]+")) << first;
    EXPECT_FALSE(Tools::FileTools::PathExists(first));
    WriteBytes(first, "");
    // After the first name has been used, the next one differs. Extra trailing backslashes on the
    // directory are not copied into the result.
    const std::wstring second = MakeUniqueFileName(temp.Path() + L"\\\\", L"u");
    EXPECT_NE(first, second);
    EXPECT_EQ(std::wstring::npos, second.find(L"\\\\"));
    EXPECT_FALSE(Tools::FileTools::PathExists(second));
}

TEST(SystemQueries, MakeUniqueFileNameInALongDirectory)
{
    TempDirectory temp;
    // Two 120-character levels plus a 40-character prefix push the full name past the
    // 260-character MAX_PATH.
    const std::wstring directory =
        temp.Path() + L"\\" + std::wstring(120, L'd') + L"\\" + std::wstring(120, L'e');
    ASSERT_TRUE(Tools::FileTools::CreateDirectories(directory));
    const std::wstring prefix(40, L'p');
    // A trailing forward slash is accepted, and the result joins the parts with a backslash.
    const std::wstring name = MakeUniqueFileName(directory + L"/", prefix);
    EXPECT_GT(name.size(), 260u);
    EXPECT_TRUE(Tools::StringTools::StartsWith(name, directory + L"\\" + prefix)) << name;
    // Writing to the long name must work, not just building it.
    Tools::FileTools::WriteTxtFileFromBuffer(name, L"fits", Tools::FileTools::Utf8);
    EXPECT_TRUE(Tools::FileTools::PathExists(name));
}

// The browser setting lives in the user's registry; the test puts back what it found.
class BrowserLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The key is created if absent. KEY_ALL_ACCESS is needed to set and delete the value.
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_CURRENT_USER, Key, 0, 0, 0, KEY_ALL_ACCESS, 0, &key, 0));
        wchar_t buffer[4096] = {};
        // The size is given in bytes. If the query fails, the buffer stays zeroed and saved stays
        // empty.
        DWORD size = sizeof(buffer);
        hadValue =
            RegQueryValueExW(key, Value, 0, 0, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS;
        saved = buffer;
    }

    void TearDown() override
    {
        // Puts the old value back, or deletes the test's value when there was none before.
        if (hadValue)
            Set(saved);
        else
            RegDeleteValueW(key, Value);
        RegCloseKey(key);
    }

    void Set(const std::wstring& text)
    {
        // The size includes the terminating NUL, the same as StoredValue expects for REG_SZ.
        RegSetValueExW(key, Value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

    static constexpr const wchar_t* Key = L"SOFTWARE\\Microsoft\\Internet Explorer\\International";
    static constexpr const wchar_t* Value = L"AcceptLanguage";
    HKEY key = 0;
    bool hadValue = false;
    std::wstring saved;
};

TEST_F(BrowserLanguageTest, ReadsValuesThatFitTheBuffer)
{
    struct Case
    {
        std::wstring stored, expected;
    };
    // 129 characters come back whole. At 130 characters or more the result is empty, not cut
    // short.
    const Case cases[] = {
        {L"en-US,fr;q=0.5", L"en-US,fr;q=0.5"},
        {L"", L""},
        {std::wstring(129, L'x'), std::wstring(129, L'x')},
        {std::wstring(130, L'x'), L""},
        {std::wstring(1000, L'x'), L""},
    };
    for (const Case& c : cases) {
        Set(c.stored);
        EXPECT_EQ(c.expected, GetBrowserAcceptLanguage()) << c.stored.size();
    }
    // A deleted value also reads as an empty string.
    RegDeleteValueW(key, Value);
    EXPECT_EQ(L"", GetBrowserAcceptLanguage());
}

} // namespace
