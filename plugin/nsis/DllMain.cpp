#include <windows.h>

// The C++ runtime's reserve for exceptions thrown when memory runs out (about 70 KB of the
// heap), which it never gives back by itself: NSIS loads and unloads the DLL around every
// command, and each load would leave one behind in the installer.
namespace __gnu_cxx {
void __freeres();
}

// Everything the library sets up is done by static initialisation and undone by static
// destruction; the entry point itself only gives back what the runtime would keep. Runs before
// the static destructors, which then throw, if ever, without the reserve.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    // At the process's end (`reserved` set) the memory goes anyway.
    if (reason == DLL_PROCESS_DETACH && !reserved)
        __gnu_cxx::__freeres();
    return TRUE;
}
