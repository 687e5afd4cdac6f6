#pragma once

#include <windows.h>

namespace corvane {

namespace Window {

// The message map of a window object: the handlers it offers for its window's messages.
class IMessageMap
{
public:
    virtual ~IMessageMap() {}

    // Returns true when the message was handled; `result` is then the message's result.
    virtual bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) = 0;
};

} // namespace Window

} // namespace corvane
