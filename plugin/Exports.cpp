#include <windows.h>

extern "C" int __cdecl HTTPDownload(const wchar_t* url, const wchar_t* path)
{
    return 0;
}

extern "C" int __cdecl ShowErrorWindow()
{
    return 0;
}
