#pragma once

#include "plugin/ui/window/DialogImpl.h"
#include "plugin/ui/window/GdiObject.h"

namespace corvane {

// The modal window that asks, after a failed download, whether to try again. Ends with 1 for
// "Try Again" and 2 for "Cancel" or closing; Escape does nothing.
class ErrorDialog : public Window::DialogImpl
{
public:
    ErrorDialog();

private:
    bool ProcessWindowMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result) override;
    LRESULT OnInitDialog();
    LRESULT OnClose();
    LRESULT OnPaint();
    bool OnCommand(WPARAM wParam, LRESULT& result);

    Window::GdiObject<HFONT> textFont;
    Window::GdiObject<HBITMAP> bannerBitmap;
};

} // namespace corvane
