#pragma once

#include "plugin/ui/window/WindowBase.h"

namespace corvane {

namespace Window {

// Takes over an existing window (a control) by subclassing it. Messages the map does not handle
// go to the window's previous procedure unchanged; at WM_NCDESTROY the previous procedure is put
// back and the object lets go of the window.
class WindowImpl : public WindowBase
{
public:
    WindowImpl() : previousProc(DefWindowProcW) {}
    // Puts the previous procedure back if the window is still attached.
    ~WindowImpl() override;

    // False, with nothing changed, when the window is not a window of this process, is already
    // taken over, or its procedure cannot be replaced.
    bool SubclassWindow(HWND handle);

private:
    static LRESULT CALLBACK WindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
    static WindowImpl* FromHandle(HWND handle);
    void Release(HWND handle);

    WNDPROC previousProc;
};

} // namespace Window

} // namespace corvane
