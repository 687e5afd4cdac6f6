// The window layer: binding dialogs to their windows, subclassing, centring, resource strings.
#include <windows.h>
#include <commctrl.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/ui/window/CenterWindow.h"
#include "plugin/ui/window/CreationList.h"
#include "plugin/ui/window/DialogImpl.h"
#include "plugin/ui/window/Module.h"
#include "plugin/ui/window/ResourceString.h"
#include "plugin/ui/window/WindowImpl.h"
#include "resources/ResourceIds.h"

using namespace corvane;

namespace {

const UINT WM_TEST_RESULT = WM_APP + 1;

// Records what reaches its map and whether it was bound at that moment.
class RecordingDialog : public Window::DialogImpl
{
public:
    explicit RecordingDialog(WORD templateId, INT_PTR endCode = 7) : DialogImpl(templateId), endCode(endCode)
    {
    }

    std::vector<UINT> messages;
    bool alwaysBound = true;
    HWND finalHandle = nullptr;
    HWND createdHandle = nullptr;
    LRESULT testResult = 0;
    RecordingDialog* nested = nullptr;
    INT_PTR nestedCode = 0;

private:
    bool ProcessWindowMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result) override
    {
        messages.push_back(message);
        alwaysBound = alwaysBound && GetHandle() == handle;
        if (message == WM_TEST_RESULT) {
            result = 42;
            return true;
        }
        if (message != WM_INITDIALOG)
            return false;
        createdHandle = handle;
        testResult = SendMessageW(handle, WM_TEST_RESULT, 0, 0);
        if (nested)
            nestedCode = nested->DoModal(handle);
        EndDialog(endCode);
        result = 0;
        return true;
    }

    void OnFinalMessage(HWND handle) override { finalHandle = handle; }

    const INT_PTR endCode;
};

TEST(DialogImpl, BindsBeforeTheFirstMessageAndReleasesAtTheLast)
{
    RecordingDialog dialog(IDD_ERROR);
    EXPECT_EQ(7, dialog.DoModal(nullptr));
    ASSERT_GE(dialog.messages.size(), 2u);
    // The template asks for its font, so WM_SETFONT comes before WM_INITDIALOG.
    EXPECT_EQ(UINT(WM_SETFONT), dialog.messages.front());
    EXPECT_TRUE(dialog.alwaysBound);
    EXPECT_EQ(UINT(WM_NCDESTROY), dialog.messages.back());
    EXPECT_EQ(dialog.createdHandle, dialog.finalHandle);
    EXPECT_EQ(nullptr, dialog.GetHandle());
    EXPECT_EQ(42, dialog.testResult);
}

TEST(DialogImpl, MissingTemplateFailsWithoutLeavingAnEntryBehind)
{
    RecordingDialog missing(999);
    EXPECT_EQ(-1, missing.DoModal(nullptr));
    EXPECT_TRUE(missing.messages.empty());

    RecordingDialog next(IDD_ERROR, 3);
    EXPECT_EQ(3, next.DoModal(nullptr));
    EXPECT_FALSE(next.messages.empty());
    EXPECT_TRUE(missing.messages.empty());
}

TEST(DialogImpl, NestedDialogBindsToItsOwnObject)
{
    RecordingDialog inner(IDD_ERROR, 5);
    RecordingDialog outer(IDD_PROGRESS, 6);
    outer.nested = &inner;
    EXPECT_EQ(6, outer.DoModal(nullptr));
    EXPECT_EQ(5, outer.nestedCode);
    EXPECT_TRUE(outer.alwaysBound);
    EXPECT_TRUE(inner.alwaysBound);
    EXPECT_NE(outer.createdHandle, inner.createdHandle);
}

TEST(CreationList, EachThreadTakesItsOwnEntry)
{
    Window::CreationList list;
    auto* first = reinterpret_cast<Window::DialogImpl*>(0x1000);
    auto* second = reinterpret_cast<Window::DialogImpl*>(0x2000);
    ASSERT_TRUE(list.Add(first));
    Window::DialogImpl* takenThere = nullptr;
    std::thread other([&] {
        ASSERT_TRUE(list.Add(second));
        takenThere = list.Take();
    });
    other.join();
    EXPECT_EQ(second, takenThere);
    EXPECT_EQ(first, list.Take());
    EXPECT_EQ(nullptr, list.Take());

    ASSERT_TRUE(list.Add(first));
    list.Remove(first);
    EXPECT_EQ(nullptr, list.Take());
}

// A plain window class standing for a control; it records what reaches its own procedure.
struct ControlLog
{
    std::vector<UINT> messages;
    WPARAM lastWParam = 0;
    LPARAM lastLParam = 0;
    LONG_PTR procedureAtNcDestroy = 0;
};

ControlLog controlLog;

LRESULT CALLBACK ControlProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    controlLog.messages.push_back(message);
    controlLog.lastWParam = wParam;
    controlLog.lastLParam = lParam;
    if (message == WM_NCDESTROY)
        controlLog.procedureAtNcDestroy = GetWindowLongPtrW(handle, GWLP_WNDPROC);
    return DefWindowProcW(handle, message, wParam, lParam);
}

class Subclassed : public Window::WindowImpl
{
public:
    HWND finalHandle = nullptr;

private:
    bool ProcessWindowMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result) override
    {
        if (message != WM_TEST_RESULT)
            return false;
        result = 42;
        return true;
    }

    void OnFinalMessage(HWND handle) override { finalHandle = handle; }
};

class WindowImplTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = ControlProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"CorvaneTestControl";
        RegisterClassW(&windowClass);
        controlLog = ControlLog();
        control = CreateWindowExW(0, L"CorvaneTestControl", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, control);
        controlLog.messages.clear();
    }

    void TearDown() override
    {
        if (IsWindow(control))
            DestroyWindow(control);
    }

    HWND control = nullptr;
};

TEST_F(WindowImplTest, MapHandlesItsMessagesAndTheRestReachTheControlUnchanged)
{
    Subclassed subclassed;
    ASSERT_TRUE(subclassed.SubclassWindow(control));
    EXPECT_EQ(control, subclassed.GetHandle());

    EXPECT_EQ(42, SendMessageW(control, WM_TEST_RESULT, 1, 2));
    EXPECT_TRUE(controlLog.messages.empty());

    SendMessageW(control, WM_APP + 2, 0x1234, 0x5678);
    ASSERT_EQ(1u, controlLog.messages.size());
    EXPECT_EQ(UINT(WM_APP + 2), controlLog.messages[0]);
    EXPECT_EQ(WPARAM(0x1234), controlLog.lastWParam);
    EXPECT_EQ(LPARAM(0x5678), controlLog.lastLParam);
}

TEST_F(WindowImplTest, RefusesAWindowAlreadyTakenOrInvalid)
{
    Subclassed first, second;
    ASSERT_TRUE(first.SubclassWindow(control));
    EXPECT_FALSE(second.SubclassWindow(control));
    EXPECT_EQ(nullptr, second.GetHandle());
    EXPECT_FALSE(second.SubclassWindow(nullptr));
    EXPECT_EQ(42, SendMessageW(control, WM_TEST_RESULT, 0, 0));
}

TEST_F(WindowImplTest, DestructionPutsThePreviousProcedureBackAfterTheControlSawIt)
{
    const LONG_PTR original = GetWindowLongPtrW(control, GWLP_WNDPROC);
    Subclassed subclassed;
    ASSERT_TRUE(subclassed.SubclassWindow(control));
    EXPECT_NE(original, GetWindowLongPtrW(control, GWLP_WNDPROC));

    // The control's own handler runs first, still under the subclass.
    SendMessageW(control, WM_NCDESTROY, 0, 0);
    EXPECT_NE(original, controlLog.procedureAtNcDestroy);
    EXPECT_EQ(original, GetWindowLongPtrW(control, GWLP_WNDPROC));
    EXPECT_EQ(nullptr, subclassed.GetHandle());
    EXPECT_EQ(control, subclassed.finalHandle);
}

TEST_F(WindowImplTest, RealDestructionDetachesTheObject)
{
    Subclassed subclassed;
    ASSERT_TRUE(subclassed.SubclassWindow(control));
    DestroyWindow(control);
    EXPECT_EQ(UINT(WM_NCDESTROY), controlLog.messages.back());
    EXPECT_EQ(nullptr, subclassed.GetHandle());
    EXPECT_EQ(control, subclassed.finalHandle);
}

WNDPROC chainedBelow = nullptr;

LRESULT CALLBACK OnTopProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(chainedBelow, handle, message, wParam, lParam);
}

TEST_F(WindowImplTest, LeavesASubclassOnTopOfItInPlace)
{
    Subclassed subclassed;
    ASSERT_TRUE(subclassed.SubclassWindow(control));
    chainedBelow = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OnTopProc)));
    SendMessageW(control, WM_NCDESTROY, 0, 0);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(OnTopProc), GetWindowLongPtrW(control, GWLP_WNDPROC));
    EXPECT_EQ(nullptr, subclassed.GetHandle());
}

TEST_F(WindowImplTest, ObjectGoingFirstGivesTheWindowBack)
{
    const LONG_PTR original = GetWindowLongPtrW(control, GWLP_WNDPROC);
    {
        Subclassed subclassed;
        ASSERT_TRUE(subclassed.SubclassWindow(control));
    }
    EXPECT_EQ(original, GetWindowLongPtrW(control, GWLP_WNDPROC));
    SendMessageW(control, WM_APP + 3, 0, 0);
    EXPECT_EQ(UINT(WM_APP + 3), controlLog.messages.back());
}

struct CenterCase
{
    RECT window, reference, bounds;
    POINT expected;
};

TEST(CenterWindow, PlacesOnTheReferenceCentreWithinBounds)
{
    const RECT screen = {0, 0, 1280, 1000};
    const CenterCase cases[] = {
        // Centred, integer halves.
        {{0, 0, 500, 375}, screen, screen, {390, 313}},
        {{0, 0, 501, 375}, {0, 0, 1281, 1001}, screen, {390, 313}},
        // Would leave the bounds on the right and bottom.
        {{0, 0, 500, 375}, {1000, 900, 1280, 1000}, screen, {780, 625}},
        // Would leave them on the left and top.
        {{0, 0, 500, 375}, {0, 0, 100, 100}, screen, {0, 0}},
        // Larger than the bounds: the left and top edges win.
        {{0, 0, 2000, 1200}, screen, {100, 50, 1280, 1000}, {100, 50}},
        // The window's own position does not matter, only its size.
        {{300, 300, 400, 350}, {200, 200, 400, 400}, screen, {250, 275}},
    };
    for (const CenterCase& c : cases) {
        const POINT position = Window::CenteredPosition(c.window, c.reference, c.bounds);
        EXPECT_EQ(c.expected.x, position.x);
        EXPECT_EQ(c.expected.y, position.y);
    }
}

HWND MakePopup(DWORD style, int x, int y, int width, int height)
{
    return CreateWindowExW(0, L"STATIC", L"", WS_POPUP | style, x, y, width, height, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

RECT WorkAreaOf(HWND handle)
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

TEST(CenterWindow, UsesAVisibleReferenceAndTheWorkAreaOtherwise)
{
    HWND window = MakePopup(0, 5, 5, 200, 100);
    HWND visible = MakePopup(WS_VISIBLE, 100, 200, 400, 300);
    HWND hidden = MakePopup(0, 100, 200, 400, 300);
    HWND minimised = MakePopup(WS_VISIBLE | WS_MINIMIZE, 100, 200, 400, 300);
    ASSERT_TRUE(window && visible && hidden && minimised);
    const RECT work = WorkAreaOf(window);
    const RECT windowRect = {0, 0, 200, 100};

    struct Case
    {
        HWND reference;
        POINT expected;
    } cases[] = {
        {visible, {200, 300}},
        {hidden, Window::CenteredPosition(windowRect, work, work)},
        {minimised, Window::CenteredPosition(windowRect, work, work)},
        {nullptr, Window::CenteredPosition(windowRect, work, work)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Window::CenterWindow(window, c.reference));
        RECT placed;
        GetWindowRect(window, &placed);
        EXPECT_EQ(c.expected.x, placed.left);
        EXPECT_EQ(c.expected.y, placed.top);
        EXPECT_EQ(200, placed.right - placed.left);
        EXPECT_EQ(100, placed.bottom - placed.top);
    }
    for (HWND handle : {window, visible, hidden, minimised})
        DestroyWindow(handle);
}

TEST(ResourceString, LoadsTheLibraryStrings)
{
    EXPECT_EQ(L"Pellucor", Window::LoadResourceString(IDS_PRODUCT_NAME));
    EXPECT_EQ(L"Installation could not complete due to internet connection problem.",
              Window::LoadResourceString(IDS_CONNECTION_ERROR));
    EXPECT_EQ(L"Downloading Pellucor...", Window::LoadResourceString(IDS_DOWNLOADING));
    EXPECT_EQ(L"", Window::LoadResourceString(4321));
}

} // namespace
