#pragma once

#include <windows.h>

#include <string>

namespace corvane {

// The look both dialogs share: banner on top, one text in the 12-pixel Arial font, a fixed
// outer size of 500 x 375 pixels, centred over the owner.

// The banner built into the plug-in; null when it cannot be loaded.
HBITMAP LoadBuiltInBanner();

// Height -12, normal weight, ClearType, face "Arial"; null when it cannot be created.
HFONT CreateDialogFont();

// Where both dialogs put their progress bar, in client coordinates.
const RECT ProgressBarPlace = {25, 170, 445, 196};

// Recomputes the frame, sizes the dialog to 500 x 375 pixels and centres it over its parent.
void LayOutDialog(HWND dialog);

// Where the text goes in a client area of the given width and height.
typedef RECT (*TextPlacement)(int width, int height);

// Paints the banner over the client area and `text` in the place given; the banner or the font
// may be null.
void PaintDialog(HWND dialog, HBITMAP banner, HFONT font, const std::wstring& text, TextPlacement placement);

} // namespace corvane
