// The Windows C runtime's names that the plug-in's parsers use beyond the standard's, for the
// native fuzz build: included before every source of it (see windows.h).
#pragma once

#include <strings.h>

#include <cstddef>

inline int _strnicmp(const char* first, const char* second, std::size_t length)
{
    return strncasecmp(first, second, length);
}
