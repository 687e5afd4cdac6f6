#include <windows.h>
#include <commctrl.h>

#include "plugin/ErrorDialog.h"
#include "plugin/ProgressDialog.h"

namespace {

// The progress dialog's bar is a common control; the host may not have registered its class.
void RegisterProgressBarClass()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}

int RunProgressDialog(const wchar_t* url, const wchar_t* path)
{
    RegisterProgressBarClass();
    ProgressDialog dialog(url, path);
    // A modal run that never showed its window ran no download.
    if (dialog.DoModal(GetActiveWindow()) != 1)
        return 0;
    return dialog.Succeeded() ? 1 : 0;
}

} // namespace

extern "C" int __cdecl HTTPDownload(const wchar_t* url, const wchar_t* path)
{
    if (!url || !path)
        return 0;
    try {
        return RunProgressDialog(url, path);
    } catch (...) {
        return 0;
    }
}

extern "C" int __cdecl ShowErrorWindow()
{
    try {
        ErrorDialog dialog;
        return dialog.DoModal(GetActiveWindow()) == 1 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
