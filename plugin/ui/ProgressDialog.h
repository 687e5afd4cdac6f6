#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/thread/thread.hpp>

#include "plugin/transfer/DownloadRequest.h"
#include "plugin/transfer/IProgressSink.h"
#include "plugin/ui/SkinProgress.h"
#include "plugin/ui/window/DialogImpl.h"
#include "plugin/ui/window/GdiObject.h"

namespace corvane {

// Posted after a new percentage was stored in `progressPercent`.
const UINT WM_DOWNLOAD_PROGRESS = WM_USER + 100;

// The modal window shown while a file downloads: banner, "Downloading Pellucor..." and a bar.
// Once initialised it starts the worker thread that runs the download and ends itself when that
// thread posts WM_CLOSE. The user cannot close it.
class ProgressDialog : public Window::DialogImpl, public IProgressSink
{
public:
    ProgressDialog(const std::wstring& url, const std::wstring& path);
    // Waits for the worker thread.
    ~ProgressDialog() override;

    // The worker thread's body: runs the download, records a failure, ends the window, then
    // the transfer library's threads.
    void RunDownload();
    // Read after the modal run: false when the download failed or never ran.
    bool Succeeded() const { return succeeded; }

    // Stores the percentage and posts WM_DOWNLOAD_PROGRESS; false without a window.
    bool ShowPercent(std::int32_t percent) override;

    // The last percentage stored; read when its message arrives.
    std::atomic<std::int32_t> progressPercent;

private:
    bool ProcessWindowMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result) override;
    LRESULT OnInitDialog();
    LRESULT OnProgress();
    LRESULT OnClose();
    LRESULT OnPaint();
    void StartWorker();
    void PostClose();

    std::unique_ptr<boost::thread> workerThread;
    SkinProgress progressBar;
    Window::GdiObject<HFONT> textFont;
    DownloadRequest request;
    std::atomic<bool> succeeded;
    // Set by the worker thread before its WM_CLOSE: only that message may end the window.
    std::atomic<bool> downloadEnded;
    Window::GdiObject<HBITMAP> bannerBitmap;
};

} // namespace corvane
