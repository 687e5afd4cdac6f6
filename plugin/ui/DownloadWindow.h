#pragma once

#include <windows.h>

#include <string>

#include "plugin/ui/ProgressText.h"
#include "plugin/ui/window/DialogImpl.h"
#include "plugin/ui/window/GdiObject.h"

namespace corvane {

class DownloadSession;

// What the script chose for the window of its downloads.
struct WindowLook
{
    std::wstring caption;
    // Empty: the default text. Placeholders as FormatProgressText reads them.
    std::wstring text;
    // Owned by the window from its construction; null for none.
    HBITMAP banner = nullptr;
    // Empty: no Cancel button, and the window cannot be closed.
    std::wstring cancelText;
};

// The modal window of a Download command: banner, a text with the download's figures, a bar and,
// unless the script said otherwise, a Cancel button that the close box and Escape also press. It
// starts the session when it opens (or, for a session `started` before, looks in on it) and ends
// when the session has ended.
class DownloadWindow : public Window::DialogImpl
{
public:
    DownloadWindow(DownloadSession& session, const WindowLook& look, bool started = false);

private:
    bool ProcessWindowMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result) override;
    LRESULT OnInitDialog();
    LRESULT OnTimer();
    LRESULT OnSessionEnded();
    LRESULT OnClose();
    LRESULT OnPaint();
    LRESULT OnControlColour(HDC context);
    bool OnCommand(WPARAM wParam, LRESULT& result);
    void SetUpControls();
    void RequestCancel();
    void Refresh();
    bool CanCancel() const { return !look.cancelText.empty(); }

    DownloadSession& session;
    const WindowLook look;
    const bool started;
    unsigned ticks = 0;
    Window::GdiObject<HBITMAP> bannerBitmap;
    Window::GdiObject<HFONT> textFont;
    SpeedMeter speed;
    std::wstring shownText;
};

} // namespace corvane
