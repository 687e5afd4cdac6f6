#include "plugin/proxy/ScriptQuery.h"

#include "plugin/text/Text.h"

#include <winhttp.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

namespace {

// How long finding and fetching a configuration script may take at each step, inside the helper.
const int ScriptStepTimeout = 5000;
// The helper's entry in this module's export table, by number only: a name would make the
// installer's compiler offer it as a command (see Corvane.def).
const wchar_t* const HelperEntry = L",#99";
// Questions and answers longer than this are not asked nor taken.
const std::uint32_t LongestText = 32 * 1024;
// A helper ended by force goes within this; past it, it is left to its job object.
const DWORD HelperEndMilliseconds = 5000;

struct HandleClose
{
    void operator()(HANDLE handle) const
    {
        if (handle && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};
typedef std::unique_ptr<void, HandleClose> Handle;

// The text of a string WinHTTP allocated for the caller, which it then frees.
std::wstring Take(LPWSTR text)
{
    if (!text)
        return std::wstring();
    const std::wstring copy(text);
    GlobalFree(text);
    return copy;
}

bool ReadAll(HANDLE from, void* data, DWORD size)
{
    char* at = static_cast<char*>(data);
    while (size) {
        DWORD read = 0;
        if (!ReadFile(from, at, size, &read, nullptr) || read == 0)
            return false;
        at += read;
        size -= read;
    }
    return true;
}

bool WriteAll(HANDLE to, const void* data, DWORD size)
{
    const char* at = static_cast<const char*>(data);
    while (size) {
        DWORD written = 0;
        if (!WriteFile(to, at, size, &written, nullptr) || written == 0)
            return false;
        at += written;
        size -= written;
    }
    return true;
}

// A text on a pipe: its length in characters, then the characters.
bool WriteText(HANDLE to, const std::wstring& text)
{
    const std::uint32_t length = static_cast<std::uint32_t>(text.size());
    return length <= LongestText && WriteAll(to, &length, sizeof(length)) &&
           WriteAll(to, text.data(), length * sizeof(wchar_t));
}

bool ReadText(HANDLE from, std::wstring& text)
{
    std::uint32_t length = 0;
    if (!ReadAll(from, &length, sizeof(length)) || length > LongestText)
        return false;
    text.assign(length, L'\0');
    return !length || ReadAll(from, &text[0], length * sizeof(wchar_t));
}

// Reads only what is already in the pipe: a process the helper started could hold its end open,
// and a read of more than is there would wait for it.
bool ReadWaiting(HANDLE from, std::wstring& text)
{
    DWORD waiting = 0;
    std::uint32_t length = 0;
    if (!PeekNamedPipe(from, nullptr, 0, nullptr, &waiting, nullptr) || waiting < sizeof(length) ||
        !ReadAll(from, &length, sizeof(length)) || length > LongestText ||
        length * sizeof(wchar_t) > waiting - sizeof(length))
        return false;
    text.assign(length, L'\0');
    return !length || ReadAll(from, &text[0], length * sizeof(wchar_t));
}

std::wstring ModulePath()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&AskScriptApart), &module))
        return std::wstring();
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size())
            return std::wstring(path.data(), length);
        if (path.size() >= 32768)
            return std::wstring();
        path.resize(path.size() * 2);
    }
}

std::wstring HelperCommandLine()
{
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring module = ModulePath();
    if (length == 0 || length >= MAX_PATH || module.empty())
        return std::wstring();
    return L"\"" + std::wstring(system, length) + L"\\rundll32.exe\" \"" + module + L"\"" + HelperEntry;
}

// A job that ends the helper with the last handle to it, also when this process goes first.
Handle KillingJob()
{
    Handle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job &&
        !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits)))
        job.reset();
    return job;
}

struct Helper
{
    Handle process;
    Handle job;
    Handle question;
    Handle answer;
};

// Starts the helper with its standard input and output on pipes of its own; false when it could
// not be started.
bool StartHelper(Helper& helper)
{
    std::wstring commandLine = HelperCommandLine();
    if (commandLine.empty())
        return false;
    SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
    HANDLE questionRead = nullptr, questionWrite = nullptr, answerRead = nullptr, answerWrite = nullptr;
    // Each pipe holds a whole question or answer, so that neither side waits for the other to read.
    const DWORD pipeSize = 3 * (LongestText * sizeof(wchar_t) + sizeof(std::uint32_t));
    if (!CreatePipe(&questionRead, &questionWrite, &inherited, pipeSize))
        return false;
    Handle childIn(questionRead);
    helper.question.reset(questionWrite);
    if (!CreatePipe(&answerRead, &answerWrite, &inherited, pipeSize))
        return false;
    Handle childOut(answerWrite);
    helper.answer.reset(answerRead);
    SetHandleInformation(questionWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(answerRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = questionRead;
    startup.hStdOutput = answerWrite;
    startup.hStdError = answerWrite;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &started))
        return false;
    helper.process.reset(started.hProcess);
    Handle thread(started.hThread);
    helper.job = KillingJob();
    // Where this process's own job allows no other, the helper is ended by hand only.
    if (helper.job && !AssignProcessToJobObject(helper.job.get(), started.hProcess))
        helper.job.reset();
    if (ResumeThread(started.hThread) == static_cast<DWORD>(-1)) {
        TerminateProcess(started.hProcess, 1);
        WaitForSingleObject(started.hProcess, HelperEndMilliseconds);
        return false;
    }
    return true;
}

// Waits for the helper's end, the cancel event or the bound; ends a helper still running.
ScriptAnswer::Kind AwaitHelper(const Helper& helper, HANDLE cancel, unsigned milliseconds)
{
    const HANDLE waits[] = {helper.process.get(), cancel};
    const DWORD ended = WaitForMultipleObjects(cancel ? 2 : 1, waits, FALSE, milliseconds);
    if (ended == WAIT_OBJECT_0)
        return ScriptAnswer::Answered;
    TerminateProcess(helper.process.get(), 1);
    WaitForSingleObject(helper.process.get(), HelperEndMilliseconds);
    return ended == WAIT_OBJECT_0 + 1 ? ScriptAnswer::Cancelled : ScriptAnswer::None;
}

} // namespace

bool AskScript(const std::wstring& url, bool detect, const std::wstring& script, std::wstring& list)
{
    HINTERNET session = WinHttpOpen(L"Corvane", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session)
        return false;
    WinHttpSetTimeouts(session, ScriptStepTimeout, ScriptStepTimeout, ScriptStepTimeout, ScriptStepTimeout);
    WINHTTP_AUTOPROXY_OPTIONS options = {};
    if (detect) {
        options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    if (!script.empty()) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = script.c_str();
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info = {};
    const bool answered = WinHttpGetProxyForUrl(session, url.c_str(), &options, &info);
    WinHttpCloseHandle(session);
    if (!answered)
        return false;
    const std::wstring proxies = Take(info.lpszProxy);
    Take(info.lpszProxyBypass);
    list = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? proxies : std::wstring();
    return true;
}

ScriptAnswer AskScriptApart(const std::wstring& url, bool detect, const std::wstring& script, HANDLE cancel,
                            unsigned milliseconds)
{
    ScriptAnswer answer;
    Helper helper;
    if (!StartHelper(helper))
        return answer;
    const bool asked = WriteText(helper.question.get(), detect ? L"detect" : L"") &&
                       WriteText(helper.question.get(), script) &&
                       WriteText(helper.question.get(), WithoutUserInfo(url));
    helper.question.reset();
    answer.kind = AwaitHelper(helper, cancel, asked ? milliseconds : 0);
    std::wstring said;
    if (answer.kind != ScriptAnswer::Answered || !ReadWaiting(helper.answer.get(), said) || said.empty() ||
        said[0] != L'1')
        answer.kind = answer.kind == ScriptAnswer::Cancelled ? ScriptAnswer::Cancelled : ScriptAnswer::None;
    else
        answer.list = said.substr(1);
    return answer;
}

void ServeScriptQuery()
{
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::wstring detect, script, url, list;
    if (!ReadText(in, detect) || !ReadText(in, script) || !ReadText(in, url))
        return;
    const bool answered = AskScript(url, !detect.empty(), script, list);
    WriteText(out, answered && list.size() < LongestText ? L"1" + list : L"0");
}

} // namespace corvane
