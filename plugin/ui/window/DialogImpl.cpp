/*
 * Runs a modal dialog from a template of this module and binds the DialogImpl object to its window
 * before the message map sees any message. DoModal lists the object in the module's creation list,
 * then starts the dialog with StartDialogProc as its procedure. On the window's first message,
 * StartDialogProc takes the calling thread's entry, stores the object in DWLP_USER and puts
 * DialogProc in its place. DialogProc sends every message to ProcessWindowMessage and turns the
 * result into the form a dialog procedure must return.
 */
#include "plugin/ui/window/DialogImpl.h"

#include "plugin/ui/window/Module.h"

namespace corvane {

namespace Window {

namespace {

// Messages whose result a dialog procedure returns itself instead of through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message)
{
    switch (message) {
    case WM_INITDIALOG:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true;
    default:
        return false;
    }
}

} // namespace

INT_PTR DialogImpl::DoModal(HWND owner)
{
    Module& module = GetModule();
    // Add fails only when no entry can be allocated. Returning -1 gives the same failure value
    // DialogBoxParamW uses, so callers check one value either way.
    if (!module.creating.Add(this)) {
        SetLastError(ERROR_OUTOFMEMORY);
        return -1;
    }
    const INT_PTR code =
        DialogBoxParamW(module.instance, MAKEINTRESOURCEW(templateId), owner, StartDialogProc, 0);
    // Still listed when no window was made; a later dialog of this thread must not find it.
    module.creating.Remove(this);
    return code;
}

bool DialogImpl::EndDialog(INT_PTR code)
{
    return ::EndDialog(window, code) != FALSE;
}

INT_PTR CALLBACK DialogImpl::StartDialogProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogImpl* dialog = GetModule().creating.Take();
    if (!dialog)
        return FALSE;
    dialog->window = handle;
    SetWindowLongPtrW(handle, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
    SetWindowLongPtrW(handle, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(DialogProc));
    // The first message goes on to DialogProc, so it too reaches the message map.
    return DialogProc(handle, message, wParam, lParam);
}

INT_PTR CALLBACK DialogImpl::DialogProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogImpl* dialog = reinterpret_cast<DialogImpl*>(GetWindowLongPtrW(handle, DWLP_USER));
    if (!dialog)
        return FALSE;
    LRESULT result = 0;
    const bool handled = dialog->ProcessWindowMessage(handle, message, wParam, lParam, result);
    // After WM_NCDESTROY the window is gone. DWLP_USER and window are cleared before
    // OnFinalMessage, so any later message finds no object and returns FALSE.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(handle, DWLP_USER, 0);
        dialog->window = nullptr;
        dialog->OnFinalMessage(handle);
        return handled ? TRUE : FALSE;
    }
    if (!handled)
        return FALSE;
    // For these messages the return value is the result itself, for example a brush for
    // WM_CTLCOLORDLG. For all others the result goes into DWLP_MSGRESULT and TRUE means handled.
    if (ReturnsResultDirectly(message))
        return static_cast<INT_PTR>(result);
    SetWindowLongPtrW(handle, DWLP_MSGRESULT, result);
    return TRUE;
}

} // namespace Window

} // namespace corvane
