#pragma once

#include <windows.h>

namespace corvane {

// The installer's side of a plug-in command call, as the NSIS installer lays it out in memory.
// Char is the installer's character type: wchar_t for Unicode installers, char for ANSI ones.
namespace Nsis {

// One string on the installer's stack: a GlobalAlloc'ed block of `next` followed by
// string_size characters.
template <typename Char>
struct StackItem
{
    StackItem* next;
    Char text[1];
};

// The installer's flags; only `silent` is read here.
struct ExecFlags
{
    int autoClose;
    int allUserVar;
    int execError;
    int abort;
    int execReboot;
    int rebootCalled;
    int curInstType;
    int pluginApiVersion;
    int silent;
    int instDirError;
    int rtl;
    int errorLevel;
    int alterRegView;
    int statusUpdate;
};

// What the installer tells a plug-in that asked to stay loaded; the last message comes before the
// installer frees it, on the installer's main thread and outside the loader's lock.
const int UnloadMessage = 0;
// After the installer's window has gone.
const int GuiUnloadMessage = 1;
typedef UINT_PTR(__cdecl* PluginCallback)(int message);

struct ExtraParameters
{
    ExecFlags* execFlags;
    int(__stdcall* executeCodeSegment)(int, HWND);
    void(__stdcall* validateFileName)(void*);
    // Keeps the plug-in loaded until the installer ends: 0 when registered, 1 when it already was.
    int(__stdcall* registerPluginCallback)(HMODULE, PluginCallback);
};

// The first plug-in interface version, which every installer since 2.42 reports.
const int PluginApiVersion1 = 0x00010000;

// Controls of the installer's own window and of its InstFiles page.
const int CancelButtonId = IDCANCEL;
const int PageProgressBarId = 1004;
const int PageStatusTextId = 1006;
// The installer's progress bar runs over this range.
const int PageProgressRange = 30000;

} // namespace Nsis

} // namespace corvane
