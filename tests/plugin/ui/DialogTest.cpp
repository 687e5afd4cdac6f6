// The progress and error dialogs and the two exports, driven from inside their modal runs.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/ui/ErrorDialog.h"
#include "plugin/ui/ProgressDialog.h"
#include "plugin/ui/window/CenterWindow.h"
#include "resources/ResourceIds.h"

using namespace corvane;

extern "C" int __cdecl HTTPDownload(const wchar_t* url, const wchar_t* path);
extern "C" int __cdecl ShowErrorWindow();

namespace {

// Runs an action on a dialog window right after its WM_INITDIALOG was handled, on the dialog's
// own thread, before the window is shown.
class AfterInit
{
public:
    explicit AfterInit(std::function<void(HWND)> action)
    {
        pending = action;
        seen = 0;
        hook = SetWindowsHookExW(WH_CALLWNDPROCRET, Proc, nullptr, GetCurrentThreadId());
    }
    ~AfterInit() { UnhookWindowsHookEx(hook); }

    static int Seen() { return seen; }

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPRETSTRUCT* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && message->message == WM_INITDIALOG) {
            ++seen;
            if (pending)
                pending(message->hwnd);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK hook;
    static std::function<void(HWND)> pending;
    static int seen;
};

std::function<void(HWND)> AfterInit::pending;
int AfterInit::seen = 0;

// A message to post to the dialog (control 0) or to one of its controls.
struct Input
{
    int control;
    UINT message;
    WPARAM wParam;
};

void PostAll(HWND dialog, const std::vector<Input>& inputs)
{
    for (const Input& input : inputs) {
        HWND target = input.control ? GetDlgItem(dialog, input.control) : dialog;
        PostMessageW(target, input.message, input.wParam, 0);
    }
}

Input Command(WORD id, WORD notification)
{
    return Input{0, WM_COMMAND, MAKEWPARAM(id, notification)};
}

Input ToDialog(UINT message, WPARAM wParam = 0)
{
    return Input{0, message, wParam};
}

Input ToControl(int id, UINT message)
{
    return Input{id, message, 0};
}

struct Geometry
{
    RECT window;
    RECT expectedPlace;
    bool closeGreyed;
};

Geometry ReadGeometry(HWND dialog)
{
    Geometry g;
    GetWindowRect(dialog, &g.window);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &info);
    RECT reference = info.rcWork;
    HWND owner = GetParent(dialog);
    if (owner && IsWindowVisible(owner))
        GetWindowRect(owner, &reference);
    const POINT place = Window::CenteredPosition(g.window, reference, info.rcWork);
    g.expectedPlace = RECT{place.x, place.y, place.x + 500, place.y + 375};
    g.closeGreyed = (GetMenuState(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
    return g;
}

void ExpectPlacedAt(const Geometry& g)
{
    EXPECT_EQ(g.expectedPlace.left, g.window.left);
    EXPECT_EQ(g.expectedPlace.top, g.window.top);
    EXPECT_EQ(500, g.window.right - g.window.left);
    EXPECT_EQ(375, g.window.bottom - g.window.top);
}

class DialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
    }
};

struct ErrorCase
{
    const char* name;
    std::vector<Input> input;
    INT_PTR expected;
};

TEST_F(DialogTest, ErrorDialogEndsOnlyByItsButtonsAndClosing)
{
    const ErrorCase cases[] = {
        {"Try Again", {Command(IDC_TRY_AGAIN, BN_CLICKED)}, 1},
        {"Try Again pressed", {ToControl(IDC_TRY_AGAIN, BM_CLICK)}, 1},
        {"Cancel", {Command(IDC_CANCEL, BN_CLICKED)}, 2},
        {"Cancel pressed", {ToControl(IDC_CANCEL, BM_CLICK)}, 2},
        {"close", {ToDialog(WM_CLOSE)}, 2},
        {"system menu close", {ToDialog(WM_SYSCOMMAND, SC_CLOSE)}, 2},
        {"Escape", {ToDialog(WM_KEYDOWN, VK_ESCAPE), Command(IDC_TRY_AGAIN, BN_CLICKED)}, 1},
        {"IDCANCEL", {Command(IDCANCEL, BN_CLICKED), Command(IDC_TRY_AGAIN, BN_CLICKED)}, 1},
        {"IDOK", {Command(IDOK, BN_CLICKED), Command(IDC_CANCEL, BN_CLICKED)}, 2},
        {"other notification",
         {Command(IDC_TRY_AGAIN, BN_DOUBLECLICKED), Command(IDC_CANCEL, BN_CLICKED)},
         2},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        AfterInit hook([&](HWND dialog) { PostAll(dialog, c.input); });
        ErrorDialog dialog;
        EXPECT_EQ(c.expected, dialog.DoModal(nullptr));
        EXPECT_EQ(1, AfterInit::Seen());
    }
}

TEST_F(DialogTest, ErrorDialogLayout)
{
    Geometry geometry = {};
    AfterInit hook([&](HWND dialog) {
        geometry = ReadGeometry(dialog);
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    ErrorDialog dialog;
    EXPECT_EQ(2, dialog.DoModal(nullptr));
    ExpectPlacedAt(geometry);
    EXPECT_FALSE(geometry.closeGreyed);
}

TEST_F(DialogTest, ProgressDialogLayoutAndBar)
{
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 50, 60, 900, 700, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, owner);
    Geometry geometry = {};
    RECT bar = {};
    LONG barExStyle = 0;
    PBRANGE range = {};
    LRESULT startPosition = -1, movedPosition = -1;
    bool barSubclassed = false;
    ProgressDialog dialog(L"", L"");
    AfterInit hook([&](HWND handle) {
        geometry = ReadGeometry(handle);
        HWND control = GetDlgItem(handle, IDC_PROGRESS_BAR);
        GetWindowRect(control, &bar);
        MapWindowPoints(nullptr, handle, reinterpret_cast<POINT*>(&bar), 2);
        barExStyle = GetWindowLongW(control, GWL_EXSTYLE);
        SendMessageW(control, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        startPosition = SendMessageW(control, PBM_GETPOS, 0, 0);
        barSubclassed = static_cast<ULONG_PTR>(GetWindowLongPtrW(control, GWLP_WNDPROC)) !=
                        GetClassLongPtrW(control, GCLP_WNDPROC);
        dialog.progressPercent = 57;
        SendMessageW(handle, WM_DOWNLOAD_PROGRESS, 0, 0);
        movedPosition = SendMessageW(control, PBM_GETPOS, 0, 0);
    });
    EXPECT_EQ(1, dialog.DoModal(owner));
    DestroyWindow(owner);

    ExpectPlacedAt(geometry);
    EXPECT_TRUE(geometry.closeGreyed);
    EXPECT_EQ(25, bar.left);
    EXPECT_EQ(170, bar.top);
    EXPECT_EQ(420, bar.right - bar.left);
    EXPECT_EQ(26, bar.bottom - bar.top);
    EXPECT_EQ(0, barExStyle & WS_EX_STATICEDGE);
    EXPECT_EQ(0, range.iLow);
    EXPECT_EQ(100, range.iHigh);
    EXPECT_EQ(0, startPosition);
    EXPECT_EQ(57, movedPosition);
    EXPECT_TRUE(barSubclassed);
}

TEST_F(DialogTest, ProgressDialogEndsByItselfWithTheDriversOutcome)
{
    struct Case
    {
        const wchar_t* url;
        const wchar_t* path;
    } cases[] = {{L"", L"C:\\file"}, {L"http://127.0.0.1:1/", L""}, {L"", L""}};
    for (const Case& c : cases) {
        AfterInit hook(nullptr);
        ProgressDialog dialog(c.url, c.path);
        EXPECT_EQ(1, dialog.DoModal(nullptr));
        EXPECT_FALSE(dialog.Succeeded());
        EXPECT_EQ(1, AfterInit::Seen());
    }
}

TEST_F(DialogTest, ExportsGiveZeroOrOne)
{
    {
        AfterInit hook(nullptr);
        EXPECT_EQ(0, HTTPDownload(nullptr, L"C:\\file"));
        EXPECT_EQ(0, HTTPDownload(L"http://127.0.0.1:1/", nullptr));
        EXPECT_EQ(0, HTTPDownload(nullptr, nullptr));
        EXPECT_EQ(0, AfterInit::Seen()) << "no window for null arguments";
    }
    {
        AfterInit hook(nullptr);
        EXPECT_EQ(0, HTTPDownload(L"", L""));
        EXPECT_EQ(1, AfterInit::Seen());
    }
    {
        AfterInit hook([](HWND dialog) { PostAll(dialog, {Command(IDC_TRY_AGAIN, BN_CLICKED)}); });
        EXPECT_EQ(1, ShowErrorWindow());
    }
    {
        AfterInit hook([](HWND dialog) { PostAll(dialog, {ToDialog(WM_CLOSE)}); });
        EXPECT_EQ(0, ShowErrorWindow());
    }
    {
        AfterInit hook([](HWND dialog) { PostAll(dialog, {Command(IDC_CANCEL, BN_CLICKED)}); });
        EXPECT_EQ(0, ShowErrorWindow());
    }
}

} // namespace
