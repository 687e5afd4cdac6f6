// window_texts TITLE: prints what the visible top-level window captioned exactly TITLE shows, for
// tests that read a window of another process in the same wine prefix. The first line is
// "caption TITLE", then one line per descendant control: "<id> <class> <text>", with
// " pos=<pos> range=<low>-<high>" after a progress bar's and " hidden" after a hidden control's.
// Line breaks in a text are written as \r and \n. Exit status 1 when there is no such window (or
// it went while being read), 3 when it does not answer.
// window_texts --list: the captions of all visible top-level windows (those with one), one a line.
// Output is UTF-8.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

// A hung window must not hang the tool.
const UINT AnswerTimeoutMs = 5000;

void Write(const std::wstring& line, DWORD stream = STD_OUTPUT_HANDLE)
{
    const std::wstring text = line + L"\n";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], size, nullptr,
                        nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(stream), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

bool Ask(HWND window, UINT message, WPARAM wparam, LPARAM lparam, DWORD_PTR& answer)
{
    return SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                               AnswerTimeoutMs, &answer) != 0;
}

// The caption of a top-level window, as the system keeps it: asks the window nothing.
std::wstring Caption(HWND window)
{
    std::vector<wchar_t> buffer(GetWindowTextLengthW(window) + 1);
    const int length = GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    return std::wstring(buffer.data(), length);
}

bool Text(HWND control, std::wstring& text)
{
    DWORD_PTR length = 0;
    if (!Ask(control, WM_GETTEXTLENGTH, 0, 0, length))
        return false;
    std::vector<wchar_t> buffer(length + 1);
    DWORD_PTR copied = 0;
    if (!Ask(control, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), copied))
        return false;
    text.clear();
    for (DWORD_PTR i = 0; i < copied && buffer[i]; ++i) {
        if (buffer[i] == L'\r')
            text += L"\\r";
        else if (buffer[i] == L'\n')
            text += L"\\n";
        else
            text += buffer[i];
    }
    return true;
}

bool Progress(HWND bar, std::wstring& line)
{
    DWORD_PTR pos = 0, low = 0, high = 0;
    if (!Ask(bar, PBM_GETPOS, 0, 0, pos) || !Ask(bar, PBM_GETRANGE, TRUE, 0, low) ||
        !Ask(bar, PBM_GETRANGE, FALSE, 0, high))
        return false;
    line += L" pos=" + std::to_wstring(static_cast<int>(pos)) + L" range=" +
            std::to_wstring(static_cast<int>(low)) + L"-" + std::to_wstring(static_cast<int>(high));
    return true;
}

struct Found
{
    const std::wstring* title;
    HWND window;
};

BOOL CALLBACK FindTitled(HWND window, LPARAM param)
{
    Found& found = *reinterpret_cast<Found*>(param);
    if (!IsWindowVisible(window) || Caption(window) != *found.title)
        return TRUE;
    found.window = window;
    return FALSE;
}

BOOL CALLBACK ListCaption(HWND window, LPARAM)
{
    if (!IsWindowVisible(window))
        return TRUE;
    const std::wstring caption = Caption(window);
    if (!caption.empty())
        Write(caption);
    return TRUE;
}

BOOL CALLBACK CollectControl(HWND control, LPARAM param)
{
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(control);
    return TRUE;
}

// One line for a control, or false when it did not answer.
bool Describe(HWND control, std::wstring& line)
{
    wchar_t name[256] = {};
    GetClassNameW(control, name, 256);
    std::wstring text;
    if (!Text(control, text))
        return false;
    line = std::to_wstring(GetDlgCtrlID(control)) + L" " + name + L" " + text;
    if (lstrcmpiW(name, PROGRESS_CLASSW) == 0 && !Progress(control, line))
        return false;
    if (!IsWindowVisible(control))
        line += L" hidden";
    return true;
}

int ShowWindowTexts(const std::wstring& title)
{
    Found found = {&title, nullptr};
    EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&found));
    if (!found.window)
        return 1;
    std::vector<HWND> controls;
    EnumChildWindows(found.window, CollectControl, reinterpret_cast<LPARAM>(&controls));
    std::vector<std::wstring> lines{L"caption " + title};
    for (HWND control : controls) {
        std::wstring line;
        if (!Describe(control, line))
            return IsWindow(found.window) ? 3 : 1;
        lines.push_back(line);
    }
    for (const std::wstring& line : lines)
        Write(line);
    return 0;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 2) {
        Write(L"usage: window_texts TITLE | --list", STD_ERROR_HANDLE);
        return 2;
    }
    const std::wstring argument = argv[1];
    LocalFree(argv);
    if (argument == L"--list") {
        EnumWindows(ListCaption, 0);
        return 0;
    }
    return ShowWindowTexts(argument);
}
