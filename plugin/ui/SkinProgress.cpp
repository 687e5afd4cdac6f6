/*
 * Wraps the subclassed progress bar with thin methods that send standard progress-bar and window
 * messages to the attached handle. Its message hook intercepts only WM_PAINT. Because that hook
 * returns false, the control's own painting still runs.
 */
#include "plugin/ui/SkinProgress.h"

#include <commctrl.h>

namespace corvane {

void SkinProgress::SetRange(int low, int high)
{
    // MAKELPARAM packs both bounds as 16-bit words, so each bound has to fit within 0 to 65535.
    SendMessageW(window, PBM_SETRANGE, 0, MAKELPARAM(low, high));
}

void SkinProgress::SetPos(int position)
{
    SendMessageW(window, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void SkinProgress::Move(int x, int y, int width, int height)
{
    MoveWindow(window, x, y, width, height, FALSE);
}

void SkinProgress::RemoveExStyle(LONG style)
{
    // Clears only the given extended-style bits and keeps the others.
    if (window)
        SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) & ~style);
}

bool SkinProgress::ProcessWindowMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result)
{
    if (message == WM_PAINT)
        return OnPaint(result);
    return false;
}

bool SkinProgress::OnPaint(LRESULT& result)
{
    // The control paints itself the system's way; this hook is where a skin would draw instead.
    result = 0;
    return false;
}

} // namespace corvane
