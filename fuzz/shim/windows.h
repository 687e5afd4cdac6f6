// A few Windows declarations, written for the native fuzz build alone: just what the plug-in's
// text parsers use, with WindowsShim.cpp behind them. Not a platform header: the plug-in itself
// is always built against the real ones.
#pragma once

#include "WindowsCrt.h"

typedef unsigned long DWORD;
typedef int BOOL;
typedef unsigned int UINT;
typedef const char* LPCCH;
typedef const wchar_t* LPCWCH;
typedef char* LPSTR;
typedef wchar_t* LPWSTR;
typedef int* LPBOOL;
typedef struct ShimWindow* HWND;
typedef void* HANDLE;

#define TRUE 1
#define FALSE 0
#define CP_ACP 0
#define CP_UTF8 65001
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
// The certificate errors the plug-in's reasons name.
#define CERT_E_EXPIRED static_cast<long>(0x800B0101L)
#define CERT_E_UNTRUSTEDROOT static_cast<long>(0x800B0109L)
#define CERT_E_CN_NO_MATCH static_cast<long>(0x800B010FL)
#define CRYPT_E_REVOKED static_cast<long>(0x80092010L)

DWORD CharLowerBuffW(LPWSTR text, DWORD length);
int CompareStringOrdinal(LPCWCH first, int firstLength, LPCWCH second, int secondLength, BOOL ignoreCase);
// The ANSI code page here is Latin-1.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH text, int size, LPWSTR wide, int wideSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH text, int size, LPSTR narrow, int narrowSize,
                        LPCCH defaultChar, LPBOOL usedDefault);
// Every code page is taken; the conversions above read each as Latin-1.
BOOL IsValidCodePage(UINT codePage);
// The path as it is, as if it were full already (its length without the null; the size needed with
// it when the buffer is too small).
DWORD GetFullPathNameW(LPCWCH path, DWORD size, LPWSTR full, LPWSTR* name);
// There are no windows here: both answer as for a window without text.
int GetWindowTextLengthW(HWND window);
int GetWindowTextW(HWND window, LPWSTR text, int size);
