#include <windows.h>

#include <cstdint>

#include "plugin/nsis/CallForm.h"
#include "plugin/nsis/Commands.h"
#include "plugin/nsis/NsisApi.h"
#include "plugin/nsis/PluginHost.h"
#include "plugin/proxy/ScriptQuery.h"
#include "plugin/ui/ModalCalls.h"

using namespace corvane;

namespace {

#ifdef CORVANE_ANSI
typedef char InstallerChar;
#else
typedef wchar_t InstallerChar;
#endif
typedef Nsis::StackItem<InstallerChar> StackItem;
typedef PluginHost<InstallerChar> Host;

std::uintptr_t AsNumber(const void* value)
{
    return reinterpret_cast<std::uintptr_t>(value);
}

} // namespace

// Called directly as HTTPDownload(url, path), or as a plug-in command (parent, string size,
// variables, stack, extra parameters), told apart by the second argument.
extern "C" int __cdecl HTTPDownload(const wchar_t* url, const wchar_t* path, void* variables,
                                    StackItem** stackTop, Nsis::ExtraParameters* extra)
{
    if (IsStringSize(AsNumber(path))) {
        if (!stackTop)
            return 0;
        Host host(reinterpret_cast<HWND>(const_cast<wchar_t*>(url)), static_cast<int>(AsNumber(path)),
                  stackTop, extra);
        RunHttpDownloadCommand(host);
        return 0;
    }
    if (!url || !path)
        return 0;
    try {
        return RunProgressDialog(url, path, GetActiveWindow());
    } catch (...) {
        return 0;
    }
}

// Called directly with no arguments, or as a plug-in command; what a direct call leaves in the
// argument places is read only once the call is known to be the installer's.
extern "C" int __cdecl ShowErrorWindow(HWND parent, const void* stringSize, void* variables,
                                       StackItem** stackTop, Nsis::ExtraParameters* extra)
{
    if (IsCommandCall(__builtin_return_address(0), AsNumber(stringSize), stackTop, extra)) {
        Host host(parent, static_cast<int>(AsNumber(stringSize)), stackTop, extra);
        RunShowErrorWindowCommand(host);
        return 0;
    }
    try {
        return RunErrorDialog(GetActiveWindow());
    } catch (...) {
        return 0;
    }
}

extern "C" void __cdecl Download(HWND parent, int stringSize, void* variables, StackItem** stackTop,
                                 Nsis::ExtraParameters* extra)
{
    if (!stackTop || !IsStringSize(static_cast<std::uintptr_t>(stringSize)))
        return;
    Host host(parent, stringSize, stackTop, extra);
    RunDownloadCommand(host);
}

extern "C" void __cdecl Get(HWND parent, int stringSize, void* variables, StackItem** stackTop,
                            Nsis::ExtraParameters* extra)
{
    if (!stackTop || !IsStringSize(static_cast<std::uintptr_t>(stringSize)))
        return;
    Host host(parent, stringSize, stackTop, extra);
    RunGetCommand(host);
}

extern "C" void __cdecl Wait(HWND parent, int stringSize, void* variables, StackItem** stackTop,
                             Nsis::ExtraParameters* extra)
{
    if (!stackTop || !IsStringSize(static_cast<std::uintptr_t>(stringSize)))
        return;
    Host host(parent, stringSize, stackTop, extra);
    RunWaitCommand(host);
}

extern "C" void __cdecl Query(HWND parent, int stringSize, void* variables, StackItem** stackTop,
                              Nsis::ExtraParameters* extra)
{
    if (!stackTop || !IsStringSize(static_cast<std::uintptr_t>(stringSize)))
        return;
    Host host(parent, stringSize, stackTop, extra);
    RunQueryCommand(host);
}

extern "C" void __cdecl Cancel(HWND parent, int stringSize, void* variables, StackItem** stackTop,
                               Nsis::ExtraParameters* extra)
{
    if (!stackTop || !IsStringSize(static_cast<std::uintptr_t>(stringSize)))
        return;
    Host host(parent, stringSize, stackTop, extra);
    RunCancelCommand(host);
}

// The entry of the helper process that runs a proxy configuration script (rundll32 calls it by
// its number; it has no name, so that the installer's compiler makes no command of it).
extern "C" void CALLBACK ProxyScriptHelper(HWND, HINSTANCE, LPSTR, int)
{
    try {
        ServeScriptQuery();
    } catch (...) {
    }
}
