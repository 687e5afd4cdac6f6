#pragma once

#include "tools/htl/HoldPolicy.h"

#include <windows.h>
#include <boost/shared_ptr.hpp>

namespace Tools {

// A handle that fails to close is dropped: there is nothing sensible left to do with it.
struct CloseHandleChecker
{
    static void Check(BOOL) {}
};

struct RegCloseKeyChecker
{
    static void Check(LONG) {}
};

// Registry keys are obtained by opening or creating them under a root key.
struct OpenRegPolicy
{
    // RegCreateKeyExW, non-volatile; the key goes to the out argument, the result is returned.
    static LONG Open(HKEY root, const wchar_t* subKey, REGSAM access, HKEY& key)
    {
        key = 0;
        return RegCreateKeyExW(root, subKey, 0, 0, REG_OPTION_NON_VOLATILE, access, 0, &key, 0);
    }
};

} // namespace Tools

namespace HTL {

typedef HandlePolicy<HANDLE, -1, BOOL(WINAPI*)(HANDLE), &CloseHandle, Tools::CloseHandleChecker,
                     Default::CreatePolicy>
    KernelHandlePolicy;
typedef Detail::Fast::HoldPolicy<KernelHandlePolicy, boost::shared_ptr> KernelHandleHold;
// A kernel object handle (a file, a process...); closes every value but 0 and -1.
typedef KernelHandleHold::Ptr HandleHolder;

typedef HandlePolicy<HKEY, 0, LONG(WINAPI*)(HKEY), &RegCloseKey, Tools::RegCloseKeyChecker,
                     Tools::OpenRegPolicy>
    RegKeyPolicy;
typedef Detail::Fast::HoldPolicy<RegKeyPolicy, boost::shared_ptr> RegKeyHold;
// An open registry key; closes every value but 0.
typedef RegKeyHold::Ptr RegKeyHolder;

typedef HandlePolicy<HANDLE, -1, BOOL(WINAPI*)(HANDLE), &FindClose, Tools::CloseHandleChecker,
                     Default::CreatePolicy>
    FindHandlePolicy;
typedef Detail::Fast::HoldPolicy<FindHandlePolicy, boost::shared_ptr> FindHandleHold;
// A directory listing of FindFirstFileW.
typedef FindHandleHold::Ptr FindHandleHolder;

} // namespace HTL
