#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace corvane {

// The installer's own InstFiles page as the display of a download: its status text and its bar.
// What they showed before comes back when this goes.
class PageProgress
{
public:
    // The page of the installer window `parent`, when it is showing and belongs to another
    // thread (the installer's sections run on a thread of their own); else null.
    static std::unique_ptr<PageProgress> Find(HWND parent);
    ~PageProgress();

    void Show(const std::wstring& text, int percent);

private:
    PageProgress(HWND status, HWND bar);

    const HWND status;
    const HWND bar;
    std::wstring previousText;
    LRESULT previousPosition;
};

} // namespace corvane
