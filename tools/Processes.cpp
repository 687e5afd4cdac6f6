/*
 * Starts, finds and ends processes. Start builds the command line and calls CreateProcessW, or
 * CreateProcessAsUserW when given a token. On Vista or later, RunWithIntegrityLevel supplies that
 * token by computing a normal-user token through the Safer API and labelling it with a mandatory
 * integrity SID; earlier systems get a plain start. RunCommand chooses by version between that
 * path and cmd.exe /c, and RunElevated goes through ShellExecuteExW with the runas verb.
 */
#include "tools/SystemTools.h"

#include "tools/StringTools.h"
#include "tools/htl/Holders.h"

#include <shellapi.h>
#include <tlhelp32.h>
#include <vector>
#include <winsafer.h>

namespace Tools {
namespace SystemTools {

namespace {

// These are RIDs under the mandatory label authority, and IntegrityRid maps levels onto them.
const DWORD MediumIntegrity = 0x2000;
const DWORD HighIntegrity = 0x3000;
const DWORD LowIntegrity = 0x1000;
const DWORD IntegrityLabelAttributes = 0x40;

// A security identifier from AllocateAndInitializeSid, freed with the object.
class AllocatedSid
{
public:
    explicit AllocatedSid(DWORD rid) : sid(0)
    {
        SID_IDENTIFIER_AUTHORITY authority = SECURITY_MANDATORY_LABEL_AUTHORITY;
        // On failure sid stays null, and SetIntegrityLevel checks it through Get before use.
        if (!AllocateAndInitializeSid(&authority, 1, rid, 0, 0, 0, 0, 0, 0, 0, &sid))
            sid = 0;
    }

    ~AllocatedSid()
    {
        if (sid)
            FreeSid(sid);
    }

    // A copy would free the same SID twice, so copying is disabled.
    AllocatedSid(const AllocatedSid&) = delete;
    AllocatedSid& operator=(const AllocatedSid&) = delete;

    PSID Get() const { return sid; }

private:
    PSID sid;
};

DWORD IntegrityRid(int level)
{
    // Level 1 is medium and 2 is high; any other value, including 0 and negative ones, falls back
    // to low.
    if (level == 1)
        return MediumIntegrity;
    if (level == 2)
        return HighIntegrity;
    return LowIntegrity;
}

// Starts the program with CreateProcessW, or CreateProcessAsUserW when a token is given;
// with wait, returns once the process has ended.
bool Start(HANDLE token, const std::wstring& program, const std::wstring& arguments, bool wait, bool hidden,
           const std::wstring& directory)
{
    // The program is quoted so a path with spaces stays one token. Example: C:\My Tools\x.exe with
    // arguments -q gives "C:\My Tools\x.exe" -q.
    const std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    // CreateProcessW may write into its command-line buffer, so it gets a modifiable copy with a
    // terminator instead of the string's own buffer.
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    if (hidden) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof(process));
    // An empty directory means the child inherits the caller's current directory.
    const wchar_t* const workingDirectory = directory.empty() ? 0 : directory.c_str();
    const BOOL started = token ? CreateProcessAsUserW(token, program.c_str(), mutableLine.data(), 0, 0, FALSE,
                                                      0, 0, workingDirectory, &startup, &process)
                               : CreateProcessW(program.c_str(), mutableLine.data(), 0, 0, FALSE, 0, 0,
                                                workingDirectory, &startup, &process);
    if (!started)
        return false;
    // The holders close both handles when they leave scope, after the optional wait, so neither
    // handle outlives this call.
    const HTL::HandleHolder processHolder = HTL::KernelHandleHold::Hold(process.hProcess);
    const HTL::HandleHolder threadHolder = HTL::KernelHandleHold::Hold(process.hThread);
    if (wait)
        WaitForSingleObject(process.hProcess, INFINITE);
    return true;
}

// A token of the calling process with normal-user rights; empty on failure.
HTL::HandleHolder ComputeNormalUserToken()
{
    SAFER_LEVEL_HANDLE level = 0;
    if (!SaferCreateLevel(SAFER_SCOPEID_USER, SAFER_LEVELID_NORMALUSER, 0, &level, 0))
        return HTL::HandleHolder();
    HANDLE token = 0;
    const BOOL computed = SaferComputeTokenFromLevel(level, 0, &token, 0, 0);
    // The level is closed whether or not a token was computed.
    SaferCloseLevel(level);
    if (!computed || !token)
        return HTL::HandleHolder();
    return HTL::KernelHandleHold::Hold(token);
}

bool SetIntegrityLevel(HANDLE token, int level)
{
    const AllocatedSid sid(IntegrityRid(level));
    if (!sid.Get() || !IsValidSid(sid.Get()))
        return false;
    TOKEN_MANDATORY_LABEL label;
    label.Label.Sid = sid.Get();
    label.Label.Attributes = IntegrityLabelAttributes;
    // The size covers both the label structure and the SID it points to.
    const DWORD size = static_cast<DWORD>(sizeof(label) + GetLengthSid(sid.Get()));
    return SetTokenInformation(token, TokenIntegrityLevel, &label, size) != 0;
}

} // namespace

void FindProcesses(const std::wstring& nameA, const std::wstring& nameB, std::vector<DWORD>& ids)
{
    ids.clear();
    const HTL::HandleHolder snapshot =
        HTL::KernelHandleHold::Hold(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    const HANDLE handle = HTL::KernelHandleHold::Get(snapshot);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32W entry;
    ZeroMemory(&entry, sizeof(entry));
    entry.dwSize = sizeof(entry);
    for (BOOL found = Process32FirstW(handle, &entry); found; found = Process32NextW(handle, &entry)) {
        const std::wstring exe(entry.szExeFile);
        // When there is no backslash, npos plus one wraps to 0, so a bare executable name is kept
        // whole.
        const std::wstring name = exe.substr(exe.find_last_of(L'\\') + 1);
        // Case is ignored, and every process whose name matches either argument is listed in
        // snapshot order.
        if (StringTools::EqualsNoCase(name, nameA) || StringTools::EqualsNoCase(name, nameB))
            ids.push_back(entry.th32ProcessID);
    }
}

void TerminateProcessById(DWORD id)
{
    // Id 0 is ignored without trying to open anything.
    if (id == 0)
        return;
    const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process)
        return;
    const HTL::HandleHolder holder = HTL::KernelHandleHold::Hold(process);
    // Uses exit code 0 and does not check the result; the holder closes the handle on return.
    TerminateProcess(process, 0);
}

bool RunProcess(const std::wstring& program, const std::wstring& arguments, bool wait, bool hidden,
                const std::wstring& directory)
{
    return Start(0, program, arguments, wait, hidden, directory);
}

bool RunWithIntegrityLevel(const std::wstring& program, int level, const std::wstring& arguments, bool wait,
                           bool hidden, const std::wstring& directory)
{
    std::wstring unquoted = program;
    // Start adds its own quotes, so any quotes around the program are trimmed first.
    StringTools::Trim(unquoted, L'"');
    if (!IsVistaOrLater())
        return RunProcess(unquoted, arguments, wait, hidden, directory);
    const HTL::HandleHolder token = ComputeNormalUserToken();
    // Without a normal-user token the program is not started at all.
    if (!token)
        return false;
    const HANDLE handle = HTL::KernelHandleHold::Get(token);
    if (!SetIntegrityLevel(handle, level))
        return false;
    return Start(handle, unquoted, arguments, wait, hidden, directory);
}

bool RunCommand(const std::wstring& command, const std::wstring& arguments, bool wait, bool hidden)
{
    if (IsVistaOrLater())
        return RunWithIntegrityLevel(command, 1, arguments, wait, hidden, std::wstring());
    // The command is quoted after /c, and the arguments follow outside the quotes.
    std::wstring shellArguments = L" /c \"" + command + L"\"";
    if (!arguments.empty())
        shellArguments += L" " + arguments;
    return RunProcess(GetSystemDirectoryPath() + L"\\cmd.exe", shellArguments, wait, hidden, std::wstring());
}

void RunElevated(const std::wstring& program, const std::wstring& arguments, bool wait)
{
    SHELLEXECUTEINFOW execute;
    ZeroMemory(&execute, sizeof(execute));
    execute.cbSize = sizeof(execute);
    // Keeps the process handle in hProcess so the call can wait on it; the holder closes it even
    // when there is no wait.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS;
    execute.lpVerb = L"runas";
    execute.lpFile = program.c_str();
    execute.lpParameters = arguments.c_str();
    execute.nShow = SW_HIDE;
    const BOOL launched = ShellExecuteExW(&execute);
    const HTL::HandleHolder process = HTL::KernelHandleHold::Hold(execute.hProcess);
    // hProcess can be null even after a successful launch, so the wait also checks it.
    if (launched && wait && execute.hProcess)
        WaitForSingleObject(execute.hProcess, INFINITE);
}

} // namespace SystemTools
} // namespace Tools
