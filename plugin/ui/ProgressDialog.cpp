#include "plugin/ui/ProgressDialog.h"

#include <commctrl.h>

#include "plugin/transfer/PerformDownload.h"
#include "plugin/transfer/ProcessPool.h"
#include "plugin/ui/DialogLook.h"
#include "plugin/ui/window/MessageRoute.h"
#include "plugin/ui/window/ResourceString.h"
#include "resources/ResourceIds.h"

namespace corvane {

namespace {

const DWORD CloseRetryPause = 10;

RECT ProgressTextPlacement(int width, int height)
{
    return RECT{25, height / 2 - 30, width, height / 2};
}

} // namespace

ProgressDialog::ProgressDialog(const std::wstring& url, const std::wstring& path)
    : DialogImpl(IDD_PROGRESS),
      progressPercent(0),
      textFont(CreateDialogFont()),
      request{url, path, {}},
      succeeded(true),
      downloadEnded(false)
{
}

ProgressDialog::~ProgressDialog()
{
    if (workerThread)
        workerThread->join();
}

void ProgressDialog::RunDownload()
{
    if (!PerformDownload(request, this))
        succeeded = false;
    downloadEnded = true;
    PostClose();
    // The window closes meanwhile; it waits for this thread before HTTPDownload returns.
    ReleaseProcessPool();
}

bool ProgressDialog::ProcessWindowMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result)
{
    static const Window::MessageRoute<ProgressDialog> routes[] = {
        {WM_INITDIALOG, &ProgressDialog::OnInitDialog},
        {WM_DOWNLOAD_PROGRESS, &ProgressDialog::OnProgress},
        {WM_CLOSE, &ProgressDialog::OnClose},
        {WM_PAINT, &ProgressDialog::OnPaint},
    };
    return Window::RouteMessage(*this, routes, message, result);
}

LRESULT ProgressDialog::OnInitDialog()
{
    EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    bannerBitmap.Reset(LoadBuiltInBanner());
    LayOutDialog(window);
    progressBar.SubclassWindow(GetDlgItem(window, IDC_PROGRESS_BAR));
    const RECT& place = ProgressBarPlace;
    progressBar.Move(place.left, place.top, place.right - place.left, place.bottom - place.top);
    progressBar.RemoveExStyle(WS_EX_STATICEDGE);
    progressBar.SetRange(0, 100);
    progressBar.SetPos(0);
    StartWorker();
    // Not handled: the dialog manager then sets no default focus.
    return 0;
}

void ProgressDialog::StartWorker()
{
    try {
        workerThread.reset(new boost::thread(&ProgressDialog::RunDownload, this));
    } catch (...) {
        // Without the worker nothing would ever end the window.
        succeeded = false;
        downloadEnded = true;
        EndDialog(1);
    }
}

bool ProgressDialog::ShowPercent(std::int32_t percent)
{
    progressPercent = percent;
    const HWND target = GetHandle();
    return target && PostMessageW(target, WM_DOWNLOAD_PROGRESS, 0, 0);
}

LRESULT ProgressDialog::OnProgress()
{
    progressBar.SetPos(progressPercent);
    UpdateWindow(window);
    return 0;
}

LRESULT ProgressDialog::OnClose()
{
    // Alt+F4 still sends WM_CLOSE with the Close command greyed; the user must not end the
    // window while the download runs.
    if (downloadEnded)
        EndDialog(1);
    return 0;
}

LRESULT ProgressDialog::OnPaint()
{
    PaintDialog(window, bannerBitmap.Get(), textFont.Get(), Window::LoadResourceString(IDS_DOWNLOADING),
                ProgressTextPlacement);
    return 0;
}

void ProgressDialog::PostClose()
{
    // A full message queue refuses the post; the window thread drains it, so try again.
    const HWND target = window;
    while (!PostMessageW(target, WM_CLOSE, 0, 0) && IsWindow(target))
        Sleep(CloseRetryPause);
}

} // namespace corvane
