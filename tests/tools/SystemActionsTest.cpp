/*
 * Tests the actions in Tools::SystemTools: per-user autostart entries, shell shortcuts, finding,
 * starting and ending processes, and the Media Player version lookup with the records its
 * SystemError carries. Each result is checked by a separate route. Registry values are read raw,
 * links are loaded back through IShellLink, and child cmd.exe processes write files into a
 * TempDirectory. AutostartTest deletes its entry in TearDown, so a failed test leaves nothing
 * under the Run key. ComScope sets up COM for the tests whose objects need it.
 */
#include "tests/tools/TempDirectory.h"
#include "tests/tools/Wine.h"
#include "tools/FileTools.h"
#include "tools/StringTools.h"
#include "tools/SystemTools.h"
#include "tools/WMVersionExtractor.h"

#include <algorithm>
#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <thread>

using namespace Tools::SystemTools;
using corvane::test::Exists;
using corvane::test::ReadBytes;
using corvane::test::TempDirectory;
using corvane::test::WriteBytes;

namespace {

// Opened under HKEY_CURRENT_USER by StoredValue, so only the current user's autostart list is
// read.
const wchar_t RunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring Shell()
{
    // The full path is used, so starting a child never relies on a search for cmd.exe.
    return GetSystemDirectoryPath() + L"\\cmd.exe";
}

// COM for the calling thread, for the length of a test.
class ComScope
{
public:
    // The result is kept so that the destructor balances only a successful initialisation. Both
    // S_OK and S_FALSE count as success and need a matching CoUninitialize.
    ComScope() : result(CoInitializeEx(0, COINIT_APARTMENTTHREADED)) {}
    ~ComScope()
    {
        if (SUCCEEDED(result))
            CoUninitialize();
    }

    HRESULT result;
};

class AutostartTest : public ::testing::Test
{
protected:
    // Runs even after a failed assertion. Its return value is ignored because the entry may
    // already be gone.
    void TearDown() override { RemoveAutostartEntry(name); }

    // What the registry holds, read without the code under test.
    bool StoredValue(DWORD& type, std::vector<BYTE>& bytes)
    {
        HKEY key = 0;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, RunKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        // Two-call read: the first query passes no buffer and learns the size in bytes, and the
        // second fills a buffer of exactly that size. A missing value fails the first call, and
        // the method returns false.
        DWORD size = 0;
        LONG result = RegQueryValueExW(key, name.c_str(), 0, &type, 0, &size);
        bytes.resize(size);
        if (result == ERROR_SUCCESS)
            result = RegQueryValueExW(key, name.c_str(), 0, &type, bytes.data(), &size);
        RegCloseKey(key);
        return result == ERROR_SUCCESS;
    }

    // The process id in the name keeps test runs in separate processes from sharing one registry
    // value.
    const std::wstring name = L"CorvaneToolsTest-" + std::to_wstring(GetCurrentProcessId());
};

TEST_F(AutostartTest, EntryRoundTrip)
{
    const std::wstring command = L"\"C:\\Program Files\\App\\app.exe\" /background";
    // With no entry stored, an empty command counts as a match and a real command does not.
    EXPECT_TRUE(IsAutostartEntry(name, L""));
    EXPECT_FALSE(IsAutostartEntry(name, command));

    ASSERT_TRUE(SetAutostartEntry(name, command));
    DWORD type = 0;
    std::vector<BYTE> bytes;
    ASSERT_TRUE(StoredValue(type, bytes));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    // A REG_SZ value includes its terminating NUL. A 3-character command, for example, takes (3 +
    // 1) * 2 = 8 bytes.
    EXPECT_EQ((command.size() + 1) * sizeof(wchar_t), bytes.size());
    EXPECT_TRUE(IsAutostartEntry(name, command));
    // Matching is exact: a change of letter case or one trailing space makes it fail, so nothing
    // is folded or trimmed.
    EXPECT_FALSE(IsAutostartEntry(name, L"\"C:\\PROGRAM FILES\\App\\app.exe\" /background"));
    EXPECT_FALSE(IsAutostartEntry(name, command + L" "));

    ASSERT_TRUE(RemoveAutostartEntry(name));
    EXPECT_FALSE(StoredValue(type, bytes));
    EXPECT_FALSE(IsAutostartEntry(name, command));
    // A second removal reports false, because there is nothing left to delete.
    EXPECT_FALSE(RemoveAutostartEntry(name));
}

TEST_F(AutostartTest, LongValuesAreReadWhole)
{
    // The lengths sit around 1024 characters and go well beyond it, so a read limited to a fixed
    // buffer would show. The one-shorter string must not match, which proves the whole value is
    // compared.
    for (std::size_t length : {1023u, 1024u, 3000u, 20000u}) {
        const std::wstring text(length, L'v');
        ASSERT_TRUE(SetAutostartEntry(name, text));
        EXPECT_TRUE(IsAutostartEntry(name, text)) << length;
        EXPECT_FALSE(IsAutostartEntry(name, text.substr(1))) << length;
    }
}

TEST(Shortcut, WritesALinkToTheTarget)
{
    ComScope com;
    // The shell link object is a COM object, so the test cannot go on without COM.
    ASSERT_TRUE(SUCCEEDED(com.result));
    TempDirectory temp;
    const std::wstring target = temp / L"target.txt";
    WriteBytes(target, "x");
    const std::wstring link = temp / L"target.lnk";
    ASSERT_TRUE(CreateShortcut(link, target, L"The description"));
    // The written file starts with the fixed four-byte header that shell link files carry, so real
    // link content was saved.
    EXPECT_EQ(std::string("\x4C\0\0\0", 4), ReadBytes(link).substr(0, 4));

    IShellLinkW* shellLink = 0;
    // The link is loaded again through its own IShellLinkW and IPersistFile to read back what
    // CreateShortcut stored.
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, 0, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(&shellLink))));
    IPersistFile* file = 0;
    ASSERT_TRUE(SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    ASSERT_TRUE(SUCCEEDED(file->Load(link.c_str(), STGM_READ)));
    wchar_t text[MAX_PATH] = {};
    // SLGP_RAWPATH returns the path as stored, without expanding environment variables. Paths are
    // compared without regard to case.
    ASSERT_TRUE(SUCCEEDED(shellLink->GetPath(text, MAX_PATH, 0, SLGP_RAWPATH)));
    EXPECT_EQ(0, _wcsicmp(target.c_str(), text)) << text;
    ASSERT_TRUE(SUCCEEDED(shellLink->GetDescription(text, MAX_PATH)));
    EXPECT_STREQ(L"The description", text);
    ASSERT_TRUE(SUCCEEDED(shellLink->GetWorkingDirectory(text, MAX_PATH)));
    // The working directory is expected to be the target's folder, here the temporary directory.
    EXPECT_EQ(0, _wcsicmp(temp.Path().c_str(), text)) << text;
    file->Release();
    shellLink->Release();

    // A link inside a directory that does not exist is refused, so parent directories are not
    // created.
    EXPECT_FALSE(CreateShortcut(temp / L"missing\\x.lnk", target, L""));
}

TEST(Processes, FindProcessesFindsThisProcess)
{
    std::wstring path;
    ASSERT_EQ(0u, GetModulePath(path));
    std::wstring name = Tools::FileTools::GetFileName(path);
    // Three 0xFFFF placeholders are left in the vector on purpose. None of them may remain
    // afterwards, so FindProcesses replaces the contents rather than appending. Only the second of
    // the two names matches this test program.
    std::vector<DWORD> ids(3, 0xFFFF);
    FindProcesses(L"no-such-program.exe", name, ids);
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), GetCurrentProcessId()));
    EXPECT_EQ(ids.end(), std::find(ids.begin(), ids.end(), 0xFFFFu));

    // Searching with the name in upper case must still find this process, so name matching ignores
    // case.
    Tools::StringTools::ToUpper(name);
    FindProcesses(name, L"", ids);
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), GetCurrentProcessId()));

    FindProcesses(L"no-such-program.exe", L"another-missing.exe", ids);
    // When neither name is running, the vector ends up empty.
    EXPECT_TRUE(ids.empty());
}

TEST(Processes, RunProcessWaitsForTheChild)
{
    TempDirectory temp;
    // The working directory is temp, so the relative out.txt is created there.
    ASSERT_TRUE(RunProcess(Shell(), L"/c echo started> out.txt", true, true, temp.Path()));
    // Waited for: the file is complete when the call returns.
    EXPECT_EQ("started\r\n", ReadBytes(temp / L"out.txt"));
    // With the fourth argument false, a child that exits with code 3 still yields true.
    EXPECT_TRUE(RunProcess(Shell(), L"/c exit 3", true, false, L""));
    // Both a nonexistent executable and a nonexistent working directory make the start fail and
    // return false.
    EXPECT_FALSE(RunProcess(temp / L"missing.exe", L"", true, true, L""));
    EXPECT_FALSE(RunProcess(Shell(), L"/c exit 0", true, true, temp / L"missing-directory"));
}

TEST(Processes, RunWithIntegrityLevelAndRunCommand)
{
    TempDirectory temp;
    // A nonexistent executable fails whether or not the test runs under Wine.
    EXPECT_FALSE(RunWithIntegrityLevel(temp / L"missing.exe", 0, L"", true, true, L""));
    // Wine computes no real restricted token, so the restricted start fails there.
    const bool expected = !corvane::test::RunningUnderWine();
    // Here the executable is passed already quoted. The output path is quoted as well, since the
    // temporary directory may contain spaces.
    const std::wstring quoted = L"\"" + Shell() + L"\"";
    const std::wstring medium = temp / L"medium.txt";
    EXPECT_EQ(expected,
              RunWithIntegrityLevel(quoted, 1, L"/c echo medium> \"" + medium + L"\"", true, true, L""));
    const std::wstring command = temp / L"command.txt";
    EXPECT_EQ(expected, RunCommand(Shell(), L"/c echo command> \"" + command + L"\"", true, true));
    // The output files are checked only where the starts are expected to have succeeded.
    if (expected) {
        EXPECT_EQ("medium\r\n", ReadBytes(medium));
        EXPECT_EQ("command\r\n", ReadBytes(command));
    }
}

TEST(Processes, RunElevatedWaitsForTheChild)
{
    TempDirectory temp;
    const std::wstring output = temp / L"elevated.txt";
    // The return value is not checked. The file content alone shows that the child ran and
    // finished before the call returned.
    RunElevated(Shell(), L"/c echo elevated> \"" + output + L"\"", true);
    EXPECT_EQ("elevated\r\n", ReadBytes(output));
}

TEST(Processes, TerminateProcessByIdEndsTheProcess)
{
    // A shell that waits for input on a pipe nobody writes to runs until it is ended.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), 0, TRUE};
    HANDLE readEnd = 0;
    HANDLE writeEnd = 0;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    // The write end is made non-inheritable and stays open in the test, so the child's read on
    // standard input keeps waiting instead of seeing end of input.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = readEnd;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    std::wstring commandLine = L"cmd.exe /q /k";
    ASSERT_TRUE(CreateProcessW(Shell().c_str(), &commandLine[0], 0, 0, TRUE, 0, 0, 0, &startup, &process));
    // The child holds its own copy of the read end, and the thread handle is not used, so both are
    // closed right away.
    CloseHandle(readEnd);
    CloseHandle(process.hThread);

    // A zero-timeout wait shows the child is still running before it is terminated.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(process.hProcess, 0));
    TerminateProcessById(process.dwProcessId);
    // A generous guard against a hang, not a measurement.
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process.hProcess, 60000));
    // Starting at 1 keeps a failed GetExitCodeProcess from passing as exit code 0.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(0u, exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(writeEnd);
    // Id 0 must return without throwing or crashing; nothing else is checked.
    TerminateProcessById(0);
}

// Checks the boost error_info records of a SystemError: a failing HRESULT under ErrorInfo, the
// throw file recorded as "SystemTools", and a throw function and throw line. The ASSERT returns
// only from this helper.
void ExpectSystemErrorRecords(const SystemError& error)
{
    const long* code = boost::get_error_info<ErrorInfo>(error);
    ASSERT_TRUE(code);
    EXPECT_TRUE(FAILED(*code));
    EXPECT_STREQ("SystemTools", *boost::get_error_info<boost::throw_file>(error));
    EXPECT_TRUE(boost::get_error_info<boost::throw_function>(error));
    EXPECT_TRUE(boost::get_error_info<boost::throw_line>(error));
}

TEST(MediaPlayer, AnswersOrThrowsSystemError)
{
    ComScope com;
    ASSERT_TRUE(SUCCEEDED(com.result));
    // Either outcome is accepted: a non-empty version string, or a SystemError with complete
    // records. Any other exception type fails the test.
    try {
        const std::wstring version = GetMediaPlayerVersion();
        EXPECT_FALSE(version.empty());
    } catch (const SystemError& error) {
        ExpectSystemErrorRecords(error);
    }
}

TEST(MediaPlayer, WithoutComTheConstructorThrowsItsRecord)
{
    bool thrown = false;
    // A new thread has not initialised COM, so constructing the extractor fails with
    // CO_E_NOTINITIALIZED. The flag is read only after join.
    std::thread([&] {
        try {
            WMVersionExtractor extractor;
        } catch (const SystemError& error) {
            thrown = true;
            ExpectSystemErrorRecords(error);
            EXPECT_EQ(CO_E_NOTINITIALIZED, *boost::get_error_info<ErrorInfo>(error));
            // The full signature text recorded at the throw site is compared exactly.
            EXPECT_STREQ("__thiscall Tools::SystemTools::WMVersionExtractor::WMVersionExtractor(void)",
                         *boost::get_error_info<boost::throw_function>(error));
            EXPECT_EQ(34, *boost::get_error_info<boost::throw_line>(error));
        }
    }).join();
    EXPECT_TRUE(thrown);
}

} // namespace
