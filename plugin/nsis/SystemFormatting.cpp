#include <cstdarg>
#include <cstdio>

// libstdc++ has every C++ file format through MinGW's own C99 printf, whose floating-point part
// weighs about 18 KB in the DLL. Nothing in the plug-in formats a floating-point number; the
// library headers only format error texts. This one hands them to the system's printf, keeping
// the C99 result (the length the whole text needs) and the terminating NUL.
extern "C" int __cdecl __mingw_vsnprintf(char* buffer, size_t size, const char* format, va_list arguments)
{
    va_list measured;
    va_copy(measured, arguments);
    const int needed = _vscprintf(format, measured);
    va_end(measured);
    if (size == 0)
        return needed;
    _vsnprintf(buffer, size, format, arguments);
    buffer[size - 1] = '\0';
    return needed;
}
