/*
 * Moves a window to a position centred on a reference rectangle and kept inside a monitor's work
 * area. CenterWindow chooses the reference, which is the given window or else the work area
 * itself. CenteredPosition does the arithmetic.
 */
#include "plugin/ui/window/CenterWindow.h"

namespace corvane {

namespace Window {

namespace {

bool WorkArea(HMONITOR monitor, RECT& area)
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return false;
    area = info.rcWork;
    return true;
}

bool UsableReference(HWND center)
{
    // A hidden or minimised window is no usable reference, because a minimised window's rectangle
    // lies off-screen; the caller then centres on the window's own monitor instead.
    return center && IsWindow(center) && IsWindowVisible(center) && !IsIconic(center);
}

} // namespace

POINT CenteredPosition(const RECT& windowRect, const RECT& reference, const RECT& bounds)
{
    const LONG width = windowRect.right - windowRect.left;
    const LONG height = windowRect.bottom - windowRect.top;
    // Example: for a reference from 0 to 1000 and a window 500 wide, x = 500 - 250 = 250.
    POINT position = {(reference.left + reference.right) / 2 - width / 2,
                      (reference.top + reference.bottom) / 2 - height / 2};
    // Right and bottom are clamped first, then left and top, so a window larger than the bounds
    // ends aligned to the top-left corner of the bounds.
    if (position.x + width > bounds.right)
        position.x = bounds.right - width;
    if (position.y + height > bounds.bottom)
        position.y = bounds.bottom - height;
    if (position.x < bounds.left)
        position.x = bounds.left;
    if (position.y < bounds.top)
        position.y = bounds.top;
    return position;
}

bool CenterWindow(HWND handle, HWND center)
{
    RECT windowRect, reference, bounds;
    if (!GetWindowRect(handle, &windowRect))
        return false;
    if (UsableReference(center)) {
        if (!GetWindowRect(center, &reference) ||
            !WorkArea(MonitorFromWindow(center, MONITOR_DEFAULTTONEAREST), bounds))
            return false;
    } else {
        if (!WorkArea(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), bounds))
            return false;
        reference = bounds;
    }
    const POINT position = CenteredPosition(windowRect, reference, bounds);
    // The -1 sizes are ignored because of SWP_NOSIZE, so only the position changes.
    return SetWindowPos(handle, nullptr, position.x, position.y, -1, -1,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

} // namespace Window

} // namespace corvane
