/*
 * Subclasses an existing window for a WindowImpl object. SubclassWindow stores the object in a
 * window property and installs WindowProc. On each message WindowProc looks the object up through
 * that property, offers the message to the map, and passes unhandled messages to the saved
 * previous procedure. Release undoes both steps, either at WM_NCDESTROY or from the destructor
 * while a window is still attached.
 */
#include "plugin/ui/window/WindowImpl.h"

namespace corvane {

namespace Window {

namespace {

// The window property that ties a subclassed window to its object.
const wchar_t ObjectProperty[] = L"Corvane.WindowImpl";

} // namespace

bool WindowImpl::SubclassWindow(HWND handle)
{
    // The property lookup rejects a window already taken over by any WindowImpl, not just this
    // one.
    if (window || !IsWindow(handle) || FromHandle(handle))
        return false;
    const WNDPROC previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(handle, GWLP_WNDPROC));
    if (!previous || !SetPropW(handle, ObjectProperty, this))
        return false;
    // The old previousProc is kept so a failed replacement leaves the object exactly as it was.
    const WNDPROC oldPrevious = previousProc;
    previousProc = previous;
    window = handle;
    // SetWindowLongPtrW returns the prior value, which is the nonzero procedure checked above, so
    // zero here means the replacement failed.
    if (!SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc))) {
        window = nullptr;
        previousProc = oldPrevious;
        RemovePropW(handle, ObjectProperty);
        return false;
    }
    return true;
}

WindowImpl::~WindowImpl()
{
    if (window)
        Release(window);
}

WindowImpl* WindowImpl::FromHandle(HWND handle)
{
    return static_cast<WindowImpl*>(GetPropW(handle, ObjectProperty));
}

LRESULT CALLBACK WindowImpl::WindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowImpl* impl = FromHandle(handle);
    if (!impl)
        return ::DefWindowProcW(handle, message, wParam, lParam);
    LRESULT result = 0;
    if (!impl->ProcessWindowMessage(handle, message, wParam, lParam, result))
        result = CallWindowProcW(impl->previousProc, handle, message, wParam, lParam);
    // Release runs only after the previous procedure has handled WM_NCDESTROY, so the procedures
    // below still see their own final message.
    if (message == WM_NCDESTROY) {
        impl->Release(handle);
        impl->OnFinalMessage(handle);
    }
    return result;
}

void WindowImpl::Release(HWND handle)
{
    // Someone may have subclassed the window on top of us; their chain must stay intact.
    if (GetWindowLongPtrW(handle, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(WindowProc))
        SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc));
    // The property goes even when the procedure cannot be restored; WindowProc, if still called,
    // then finds no object and falls back to DefWindowProcW.
    RemovePropW(handle, ObjectProperty);
    window = nullptr;
}

} // namespace Window

} // namespace corvane
