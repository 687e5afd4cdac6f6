/*
 * Reads the current thread's name and gives the form a requested name takes on this platform, so
 * tests can compare thread names without their own platform branches. On Windows the description
 * function is looked up at run time and its wide text is narrowed. Elsewhere the name is read
 * through pthread_getname_np.
 */
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace aotltest {

#ifdef _WIN32

// Empty where the system has no thread descriptions.
inline std::string CurrentThreadName()
{
    typedef HRESULT(WINAPI * GetDescription)(HANDLE, PWSTR*);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    // A failed lookup leaves get null, and the function then returns an empty string instead of
    // calling it.
    GetDescription get = kernel ? reinterpret_cast<GetDescription>(
                                      reinterpret_cast<void*>(GetProcAddress(kernel, "GetThreadDescription")))
                                : 0;
    PWSTR description = 0;
    if (!get || FAILED(get(GetCurrentThread(), &description)))
        return std::string();
    const std::wstring wide(description);
    // The system allocates the description, and the caller frees it with LocalFree once it has
    // been copied.
    LocalFree(description);
    // Each wide character is narrowed to a char on its own, so only plain ASCII names come through
    // unchanged.
    return std::string(wide.begin(), wide.end());
}

inline std::string ExpectedThreadName(const std::string& name)
{
    return name;
}

#else

inline std::string CurrentThreadName()
{
    // Sixteen bytes hold 15 characters plus the terminator.
    char name[16] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0)
        return std::string();
    return name;
}

// Linux keeps 15 characters of a name.
inline std::string ExpectedThreadName(const std::string& name)
{
    // For example, "AOTL::WorkerThread" becomes "AOTL::WorkerThr".
    return name.substr(0, 15);
}

#endif

} // namespace aotltest
