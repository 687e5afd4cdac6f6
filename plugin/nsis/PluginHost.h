/*
 * Adapts the raw installer stack and flags to IPluginHost. Stack items are GlobalAlloc'ed blocks
 * linked through `next`: Pop unlinks and frees the top one, Push allocates a block of stringSize
 * characters and links it on top. Text crosses between the installer's characters and std::wstring
 * through ToWide and FromWide, whose specializations at the end pass wide text through and convert
 * ANSI text; reads are bounded by stringSize.
 */
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "plugin/nsis/IPluginHost.h"
#include "plugin/nsis/NsisApi.h"
#include "plugin/text/Text.h"

namespace corvane {

// The installer's stack and flags as a plug-in command receives them. Char is the installer's
// character type.
template <typename Char>
class PluginHost : public IPluginHost
{
public:
    PluginHost(HWND parent, int stringSize, Nsis::StackItem<Char>** stackTop,
               const Nsis::ExtraParameters* extra)
        : parent(parent), stringSize(stringSize), stackTop(stackTop), extra(extra)
    {
    }

    bool Pop(std::wstring& text) override
    {
        Nsis::StackItem<Char>* top = *stackTop;
        if (!top)
            return false;
        // The text is copied before the block is unlinked and freed; after GlobalFree the item
        // must not be touched.
        text = ToWide(top->text);
        *stackTop = top->next;
        GlobalFree(top);
        return true;
    }

    void Push(const std::wstring& text) override
    {
        const std::basic_string<Char> own = FromWide(text);
        // At most stringSize - 1 characters are kept, leaving room for the NUL: with 1024, a
        // 2000-character text is cut to 1023. Callers that must not lose text check Fits first.
        const std::size_t length = std::min<std::size_t>(own.size(), stringSize - 1);
        auto* item = static_cast<Nsis::StackItem<Char>*>(
            GlobalAlloc(GPTR, sizeof(Nsis::StackItem<Char>) + stringSize * sizeof(Char)));
        // A failed allocation pushes nothing and reports nothing.
        if (!item)
            return;
        std::memcpy(item->text, own.data(), length * sizeof(Char));
        item->text[length] = 0;
        item->next = *stackTop;
        *stackTop = item;
    }

    std::size_t Capacity() const override { return static_cast<std::size_t>(stringSize) - 1; }

    // The converted length is compared, because an ANSI conversion may give a different length
    // than the wide text.
    bool Fits(const std::wstring& text) const override { return FromWide(text).size() <= Capacity(); }

    bool Peek(std::size_t depth, std::wstring& text) const override
    {
        const Nsis::StackItem<Char>* item = *stackTop;
        // Depth 0 is the top item.
        for (; item && depth > 0; --depth)
            item = item->next;
        if (!item)
            return false;
        text = ToWide(item->text);
        return true;
    }

    HWND GetParent() const override { return parent; }

    bool IsSilent() const override { return extra && extra->execFlags && extra->execFlags->silent; }

    bool StayLoaded(Nsis::PluginCallback onMessage) override
    {
        // Registration needs plug-in API version 1 and the installer's callback pointer.
        if (!extra || !extra->execFlags || extra->execFlags->pluginApiVersion < Nsis::PluginApiVersion1 ||
            !extra->registerPluginCallback)
            return false;
        HMODULE module = nullptr;
        // The module is found from the callback's own address, without taking a reference, so the
        // installer's registration alone keeps it loaded.
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(onMessage), &module))
            return false;
        // Both 0 (newly registered) and 1 (already registered) count as success.
        return extra->registerPluginCallback(module, onMessage) >= 0;
    }

private:
    // An item holds at most string_size characters, its terminator included.
    std::basic_string<Char> Bounded(const Char* text) const
    {
        std::size_t length = 0;
        // Stops at stringSize characters even when no NUL is found within them.
        while (length < static_cast<std::size_t>(stringSize) && text[length])
            ++length;
        return std::basic_string<Char>(text, length);
    }

    std::wstring ToWide(const Char* text) const;
    std::basic_string<Char> FromWide(const std::wstring& text) const;

    const HWND parent;
    const int stringSize;
    Nsis::StackItem<Char>** const stackTop;
    const Nsis::ExtraParameters* const extra;
};

template <>
inline std::wstring PluginHost<wchar_t>::ToWide(const wchar_t* text) const
{
    return Bounded(text);
}

template <>
inline std::wstring PluginHost<wchar_t>::FromWide(const std::wstring& text) const
{
    return text;
}

template <>
inline std::wstring PluginHost<char>::ToWide(const char* text) const
{
    return AnsiToWide(Bounded(text));
}

template <>
inline std::string PluginHost<char>::FromWide(const std::wstring& text) const
{
    return WideToAnsi(text);
}

} // namespace corvane
