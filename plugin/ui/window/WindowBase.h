#pragma once

#include "plugin/ui/window/IMessageMap.h"

namespace corvane {

namespace Window {

// A window object: the handle of the window it is attached to, if any.
class WindowBase : public IMessageMap
{
public:
    WindowBase() : window(nullptr) {}
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    HWND GetHandle() const { return window; }
    void Attach(HWND handle) { window = handle; }
    HWND Detach();

protected:
    // Called after the window's last message, once the object no longer refers to it.
    virtual void OnFinalMessage(HWND handle) {}

    HWND window;
};

inline HWND WindowBase::Detach()
{
    HWND handle = window;
    window = nullptr;
    return handle;
}

} // namespace Window

} // namespace corvane
