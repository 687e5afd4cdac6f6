/*
 * Places and paints the look that the dialogs share, using plain GDI: a bitmap copied from the
 * client area's top-left corner, with one text drawn transparently over it. LayOutDialog sizes and
 * centres a dialog that already exists. PaintDialog belongs in a WM_PAINT handler: it asks the
 * caller's placement function where the text goes in the current client size.
 */
#include "plugin/ui/DialogLook.h"

#include "plugin/ui/window/CenterWindow.h"
#include "plugin/ui/window/Module.h"
#include "resources/ResourceIds.h"

namespace corvane {

namespace {

const int DialogWidth = 500;
const int DialogHeight = 375;

// The bitmap is copied at its own scale, cut to width by height. A null banner or a failed memory
// context leaves the area unpainted.
void PaintBanner(HDC paint, HBITMAP banner, int width, int height)
{
    if (!banner)
        return;
    HDC memory = CreateCompatibleDC(paint);
    if (!memory)
        return;
    HGDIOBJ previous = SelectObject(memory, banner);
    BitBlt(paint, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    // The context's own bitmap is selected back before DeleteDC, so the banner is no longer
    // selected into it when it is deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void PaintText(HDC paint, HFONT font, const std::wstring& text, RECT box)
{
    // A null font keeps the context's current font. Only a font that was actually swapped in is
    // swapped back afterwards.
    HGDIOBJ previous = font ? SelectObject(paint, font) : nullptr;
    SetBkMode(paint, TRANSPARENT);
    DrawTextW(paint, text.c_str(), static_cast<int>(text.size()), &box,
              DT_END_ELLIPSIS | DT_WORDBREAK | DT_VCENTER);
    if (previous)
        SelectObject(paint, previous);
}

} // namespace

HBITMAP LoadBuiltInBanner()
{
    return LoadBitmapW(Window::GetModule().instance, MAKEINTRESOURCEW(IDB_BANNER));
}

HFONT CreateDialogFont()
{
    return CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial");
}

void LayOutDialog(HWND dialog)
{
    // SWP_FRAMECHANGED makes the dialog recompute its non-client frame before the fixed size is
    // applied; position and size are left alone here.
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    // The 500 x 375 pixels are outer size, frame included. No repaint is asked for, because both
    // callers run this during WM_INITDIALOG.
    MoveWindow(dialog, 0, 0, DialogWidth, DialogHeight, FALSE);
    Window::CenterWindow(dialog, GetParent(dialog));
}

void PaintDialog(HWND dialog, HBITMAP banner, HFONT font, const std::wstring& text, TextPlacement placement)
{
    PAINTSTRUCT ps;
    HDC paint = BeginPaint(dialog, &ps);
    if (!paint)
        return;
    // Drawing is limited to the invalid rectangle, so a partial repaint, such as the one Refresh
    // asks for under the text, redraws only that part.
    HRGN clip = CreateRectRgnIndirect(&ps.rcPaint);
    SelectClipRgn(paint, clip);
    RECT client;
    GetClientRect(dialog, &client);
    PaintBanner(paint, banner, client.right, client.bottom);
    PaintText(paint, font, text, placement(client.right, client.bottom));
    // SelectClipRgn keeps a copy of the region, so the handle can be freed here.
    if (clip)
        DeleteObject(clip);
    EndPaint(dialog, &ps);
}

} // namespace corvane
