#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "plugin/nsis/NsisApi.h"

namespace corvane {

// The installer that called a plug-in command: its stack in wide text, its window and whether it
// runs silently.
class IPluginHost
{
public:
    virtual ~IPluginHost() {}

    // Takes the top item; false when the stack is empty.
    virtual bool Pop(std::wstring& text) = 0;
    // Puts a new top item, cut to the installer's string size.
    virtual void Push(const std::wstring& text) = 0;
    // How many characters an item holds, its terminator left out.
    virtual std::size_t Capacity() const = 0;
    // Whether the text fits an item whole, in the installer's own characters.
    virtual bool Fits(const std::wstring& text) const = 0;
    // Reads the item `depth` places below the top without taking it; false past the bottom.
    virtual bool Peek(std::size_t depth, std::wstring& text) const = 0;
    // The installer's main window; null in a silent installer.
    virtual HWND GetParent() const = 0;
    virtual bool IsSilent() const = 0;
    // Keeps the plug-in loaded after the command, until the installer sends its unload message
    // to `onMessage`; false when the installer cannot.
    virtual bool StayLoaded(Nsis::PluginCallback onMessage) = 0;
};

} // namespace corvane
