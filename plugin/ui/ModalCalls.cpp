#include "plugin/ui/ModalCalls.h"

#include <commctrl.h>

#include "plugin/ui/ErrorDialog.h"
#include "plugin/ui/ProgressDialog.h"

namespace corvane {

void RegisterProgressBarClass()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}

int RunProgressDialog(const wchar_t* url, const wchar_t* path, HWND owner)
{
    RegisterProgressBarClass();
    ProgressDialog dialog(url, path);
    // A modal run that never showed its window ran no download.
    if (dialog.DoModal(owner) != 1)
        return 0;
    return dialog.Succeeded() ? 1 : 0;
}

int RunErrorDialog(HWND owner)
{
    ErrorDialog dialog;
    return dialog.DoModal(owner) == 1 ? 1 : 0;
}

} // namespace corvane
