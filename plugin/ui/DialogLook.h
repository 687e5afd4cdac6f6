#pragma once

#include <windows.h>

#include <string>

// The look both dialogs share: banner on top, one text in the 12-pixel Arial font, a fixed
// outer size of 500 x 375 pixels, centred over the owner.

// Height -12, normal weight, ClearType, face "Arial"; null when it cannot be created.
HFONT CreateDialogFont();

// Recomputes the frame, sizes the dialog to 500 x 375 pixels and centres it over its parent.
void LayOutDialog(HWND dialog);

// Where the text goes in a client area of the given width and height.
typedef RECT (*TextPlacement)(int width, int height);

// Paints the banner over the client area and `text` in the place given; the banner or the font
// may be null.
void PaintDialog(HWND dialog, HBITMAP banner, HFONT font, const std::wstring& text,
                 TextPlacement placement);
