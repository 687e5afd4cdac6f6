#pragma once

#include "plugin/ui/window/WindowImpl.h"

namespace corvane {

// The progress dialog's bar, taken over by subclassing so that its messages, above all its
// painting, pass through the plug-in. Until it is attached, its operations do nothing.
class SkinProgress : public Window::WindowImpl
{
public:
    void SetRange(int low, int high);
    void SetPos(int position);
    void Move(int x, int y, int width, int height);
    void RemoveExStyle(LONG style);

private:
    bool ProcessWindowMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result) override;
    bool OnPaint(LRESULT& result);
};

} // namespace corvane
