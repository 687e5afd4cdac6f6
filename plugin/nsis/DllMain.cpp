#include <windows.h>

// Everything the library sets up is done by static initialisation and undone by static
// destruction; the entry point itself has nothing to do.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return TRUE;
}
