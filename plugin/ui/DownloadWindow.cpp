/*
 * Runs a modal download window over a DownloadSession. WM_INITDIALOG lays the dialog out and sets
 * up its text, bar and Cancel button. It then starts the session or, for a session `started`
 * earlier, checks whether that session has already ended. From then on a timer refreshes the bar
 * and the text from the session's figures. The dialog ends with 1 when the session ends, whether
 * WM_SESSION_ENDED reports it or the timer finds it. Cancel, Escape and closing only ask the
 * session to cancel.
 */
#include "plugin/ui/DownloadWindow.h"

#include <commctrl.h>

#include "plugin/ui/DialogLook.h"
#include "plugin/ui/ProgressReading.h"
#include "plugin/ui/window/MessageRoute.h"
#include "resources/ResourceIds.h"

namespace corvane {

namespace {

// Posted by the session's thread once it has ended.
const UINT WM_SESSION_ENDED = WM_APP + 1;
// The only timer this window sets; OnSessionEnded kills it.
const UINT_PTR RefreshTimer = 1;
// Milliseconds between refreshes of the figures.
const UINT RefreshInterval = 250;
// A session started before tells no window of its end: the timer looks for it this often.
const UINT StartedRefreshInterval = 50;

// Returns an empty box because the text has its own static control; this window paints only the
// banner.
RECT NoTextPlacement(int width, int height)
{
    return RECT{0, 0, 0, 0};
}

} // namespace

DownloadWindow::DownloadWindow(DownloadSession& session, const WindowLook& look, bool started)
    : DialogImpl(IDD_DOWNLOAD),
      session(session),
      look(look),
      started(started),
      bannerBitmap(look.banner),
      textFont(CreateDialogFont())
{
}

bool DownloadWindow::ProcessWindowMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result)
{
    // The table that RouteMessage reads. WM_CTLCOLORSTATIC and WM_COMMAND need wParam, so they are
    // handled before the table.
    static const Window::MessageRoute<DownloadWindow> routes[] = {
        {WM_INITDIALOG, &DownloadWindow::OnInitDialog},
        {WM_TIMER, &DownloadWindow::OnTimer},
        {WM_SESSION_ENDED, &DownloadWindow::OnSessionEnded},
        {WM_CLOSE, &DownloadWindow::OnClose},
        {WM_PAINT, &DownloadWindow::OnPaint},
    };
    if (message == WM_CTLCOLORSTATIC) {
        result = OnControlColour(reinterpret_cast<HDC>(wParam));
        return true;
    }
    if (message == WM_COMMAND)
        return OnCommand(wParam, result);
    return Window::RouteMessage(*this, routes, message, result);
}

LRESULT DownloadWindow::OnInitDialog()
{
    SetWindowTextW(window, look.caption.c_str());
    LayOutDialog(window);
    SetUpControls();
    // Either the earlier session has already ended, or Start failed and nothing will report an
    // end. In both cases the dialog ends at once with 1, before any timer exists.
    if (started ? session.WaitForEnd(0) : !session.Start(window, WM_SESSION_ENDED)) {
        EndDialog(1);
        return 0;
    }
    // For a started session the timer ticks every 50 ms so that the end is noticed quickly, but
    // OnTimer refreshes only on every fifth tick (250 / 50).
    SetTimer(window, RefreshTimer, started ? StartedRefreshInterval : RefreshInterval, nullptr);
    Refresh();
    return 0;
}

void DownloadWindow::SetUpControls()
{
    const HWND text = GetDlgItem(window, IDC_DOWNLOAD_TEXT);
    SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(textFont.Get()), FALSE);
    // Places the text at 25,110 with a size of 420 x 54 in client pixels, so it sits just above
    // the bar, whose top is at 170.
    MoveWindow(text, 25, 110, 420, 54, FALSE);
    const HWND bar = GetDlgItem(window, IDC_PROGRESS_BAR);
    const RECT& place = ProgressBarPlace;
    MoveWindow(bar, place.left, place.top, place.right - place.left, place.bottom - place.top, FALSE);
    // The bar runs from 0 to 100, the range of ProgressPercent.
    SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    const HWND cancel = GetDlgItem(window, IDCANCEL);
    // An empty cancelText hides the button and greys Close in the system menu. OnClose and
    // OnCommand then ignore the request as well.
    if (CanCancel()) {
        SetWindowTextW(cancel, look.cancelText.c_str());
        return;
    }
    ShowWindow(cancel, SW_HIDE);
    EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
}

LRESULT DownloadWindow::OnTimer()
{
    // The end's own message is the quick way; this one holds should it have been lost.
    if (session.WaitForEnd(0))
        return OnSessionEnded();
    // The figures change no faster than for a window told of the end.
    if (started && ++ticks % (RefreshInterval / StartedRefreshInterval) != 0)
        return 0;
    Refresh();
    return 0;
}

void DownloadWindow::Refresh()
{
    // speed is a member, so that every reading feeds one meter and the rate covers the last few
    // seconds.
    const ProgressFacts facts = ReadProgress(session, speed);
    SendDlgItemMessageW(window, IDC_PROGRESS_BAR, PBM_SETPOS, ProgressPercent(facts), 0);
    const std::wstring text =
        look.text.empty() ? DefaultProgressText(facts) : FormatProgressText(look.text, facts);
    // When the text has not changed, both the text update and the redraw are skipped, so the
    // window does not flicker on every refresh.
    if (text == shownText)
        return;
    shownText = text;
    const HWND control = GetDlgItem(window, IDC_DOWNLOAD_TEXT);
    SetWindowTextW(control, text.c_str());
    // The text has no background of its own: the window repaints the banner under it first.
    RECT area;
    GetWindowRect(control, &area);
    // Converts both corners of the control's screen rectangle into the dialog's client
    // coordinates.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&area), 2);
    RedrawWindow(window, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

LRESULT DownloadWindow::OnSessionEnded()
{
    // The timer is killed first, so that a later tick cannot find the session ended and end the
    // dialog a second time.
    KillTimer(window, RefreshTimer);
    EndDialog(1);
    return 0;
}

LRESULT DownloadWindow::OnClose()
{
    // The close box only asks for a cancel; the window stays open until the session ends.
    if (CanCancel())
        RequestCancel();
    return 0;
}

bool DownloadWindow::OnCommand(WPARAM wParam, LRESULT& result)
{
    // The button, Escape and the dialog manager's close all come as IDCANCEL.
    if (LOWORD(wParam) != IDCANCEL)
        return false;
    if (CanCancel())
        RequestCancel();
    result = 0;
    return true;
}

void DownloadWindow::RequestCancel()
{
    // The button is greyed as soon as a cancel is asked for, even though the dialog stays open
    // until the session ends.
    EnableWindow(GetDlgItem(window, IDCANCEL), FALSE);
    session.Cancel();
}

LRESULT DownloadWindow::OnPaint()
{
    // With no font and an empty text, PaintDialog draws only the banner.
    PaintDialog(window, bannerBitmap.Get(), nullptr, std::wstring(), NoTextPlacement);
    return 0;
}

LRESULT DownloadWindow::OnControlColour(HDC context)
{
    // A null brush with a transparent background lets the banner show through the static text. The
    // erase that Refresh asks for then removes the old text.
    SetBkMode(context, TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

} // namespace corvane
