/*
 * Shows a dialog in the shared look that asks whether to retry after a failed download, and ends
 * it with TryAgain or Cancel. The banner is loaded at WM_INITDIALOG, and WM_PAINT draws it with
 * the connection-error string. Only a click on one of the two buttons, or WM_CLOSE, ends the
 * dialog.
 */
#include "plugin/ui/ErrorDialog.h"

#include "plugin/ui/DialogLook.h"
#include "plugin/ui/window/MessageRoute.h"
#include "plugin/ui/window/ResourceString.h"
#include "resources/ResourceIds.h"

namespace corvane {

namespace {

const INT_PTR TryAgain = 1;
const INT_PTR Cancel = 2;

// For a client area of 484 x 336 the text box spans x from 16 to 242 and y from 138 to 168, ending
// at the vertical middle.
RECT ErrorTextPlacement(int width, int height)
{
    return RECT{16, height / 2 - 30, width / 2, height / 2};
}

} // namespace

ErrorDialog::ErrorDialog() : DialogImpl(IDD_ERROR), textFont(CreateDialogFont())
{
}

bool ErrorDialog::ProcessWindowMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result)
{
    static const Window::MessageRoute<ErrorDialog> routes[] = {
        {WM_INITDIALOG, &ErrorDialog::OnInitDialog},
        {WM_CLOSE, &ErrorDialog::OnClose},
        {WM_PAINT, &ErrorDialog::OnPaint},
    };
    if (message == WM_COMMAND)
        return OnCommand(wParam, result);
    return Window::RouteMessage(*this, routes, message, result);
}

LRESULT ErrorDialog::OnInitDialog()
{
    // The banner is loaded here rather than in the constructor. If the result is null, painting
    // simply leaves the banner out.
    bannerBitmap.Reset(LoadBuiltInBanner());
    LayOutDialog(window);
    // Not handled: the dialog manager then sets no default focus.
    return 0;
}

LRESULT ErrorDialog::OnClose()
{
    // Closing the window counts as Cancel.
    EndDialog(Cancel);
    return 0;
}

LRESULT ErrorDialog::OnPaint()
{
    PaintDialog(window, bannerBitmap.Get(), textFont.Get(), Window::LoadResourceString(IDS_CONNECTION_ERROR),
                ErrorTextPlacement);
    return 0;
}

bool ErrorDialog::OnCommand(WPARAM wParam, LRESULT& result)
{
    // Other notification codes and other control ids return false, so they go to the default
    // handling.
    if (HIWORD(wParam) != BN_CLICKED)
        return false;
    switch (LOWORD(wParam)) {
    case IDC_TRY_AGAIN:
        EndDialog(TryAgain);
        break;
    case IDC_CANCEL:
        EndDialog(Cancel);
        break;
    default:
        return false;
    }
    result = 0;
    return true;
}

} // namespace corvane
