#pragma once

#include "plugin/ui/window/WindowBase.h"

namespace corvane {

namespace Window {

// A modal dialog from a template of this library's module. The object is bound to its window
// before the window's first message, so that message already reaches the message map; it is
// released from the window at WM_NCDESTROY.
class DialogImpl : public WindowBase
{
public:
    explicit DialogImpl(WORD templateId) : templateId(templateId) {}

    // Runs the dialog modally; returns the code given to EndDialog, or -1 (with the thread's
    // last error set) when the window could not be made.
    INT_PTR DoModal(HWND owner);

protected:
    bool EndDialog(INT_PTR code);

private:
    static INT_PTR CALLBACK StartDialogProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK DialogProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

    const WORD templateId;
};

} // namespace Window

} // namespace corvane
