#pragma once

#include <windows.h>

namespace corvane {

namespace Window {

// Where a window of the given rectangle goes when centred on `reference` and kept inside
// `bounds`: the reference's centre minus half the window's size, then moved inside the bounds,
// right and bottom edges first, then left and top.
POINT CenteredPosition(const RECT& windowRect, const RECT& reference, const RECT& bounds);

// Centres `handle` over `center` when that window exists, is visible and is not minimised
// (within the work area of the monitor nearest to it), otherwise on the work area of the monitor
// nearest to `handle`. Moves without changing size, z-order or activation. False, with the
// window left in place, when the monitor or the window cannot be queried.
bool CenterWindow(HWND handle, HWND center);

} // namespace Window

} // namespace corvane
