/*
 * Borrows the installer's InstFiles status text and progress bar to show a download. Find checks
 * the page and builds the object, the constructor records what the controls showed, Show updates
 * them, and the destructor puts the recorded text and position back.
 */
#include "plugin/nsis/PageProgress.h"

#include <commctrl.h>

#include "plugin/nsis/NsisApi.h"
#include "plugin/text/Text.h"

namespace corvane {

std::unique_ptr<PageProgress> PageProgress::Find(HWND parent)
{
    // A null parent, or a caller on the window's own thread, gets no page.
    if (!parent || GetWindowThreadProcessId(parent, nullptr) == GetCurrentThreadId())
        return nullptr;
    // The first dialog child of the installer window is taken as its current page.
    const HWND page = FindWindowExW(parent, nullptr, L"#32770", nullptr);
    const HWND status = page ? GetDlgItem(page, Nsis::PageStatusTextId) : nullptr;
    const HWND bar = page ? GetDlgItem(page, Nsis::PageProgressBarId) : nullptr;
    // A hidden bar means another page is showing.
    if (!status || !bar || !IsWindowVisible(bar))
        return nullptr;
    return std::unique_ptr<PageProgress>(new PageProgress(status, bar));
}

PageProgress::PageProgress(HWND status, HWND bar)
    : status(status),
      bar(bar),
      previousText(WindowText(status)),
      previousPosition(SendMessageW(bar, PBM_GETPOS, 0, 0))
{
}

PageProgress::~PageProgress()
{
    SetWindowTextW(status, previousText.c_str());
    SendMessageW(bar, PBM_SETPOS, previousPosition, 0);
}

void PageProgress::Show(const std::wstring& text, int percent)
{
    // Setting the text only when it differs leaves the control alone on repeated calls.
    if (WindowText(status) != text)
        SetWindowTextW(status, text.c_str());
    // MulDiv scales the percent to the bar's 0..30000 range: 50 gives 15000.
    SendMessageW(bar, PBM_SETPOS, MulDiv(percent, Nsis::PageProgressRange, 100), 0);
}

} // namespace corvane
