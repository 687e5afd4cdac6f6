#include "tools/ThreadAdapter.h"

#include <boost/bind/bind.hpp>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace Tools {
namespace ThreadAdapter {

namespace {

#ifdef _WIN32
typedef HRESULT(WINAPI* SetThreadDescriptionFn)(HANDLE, PCWSTR);

// SetThreadDescription exists only from Windows 10 1607 on, so it is looked up at run time.
void NameCurrentThread(const std::string& name)
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel)
        return;
    SetThreadDescriptionFn describe = reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (!describe)
        return;
    const std::wstring wide(name.begin(), name.end());
    describe(GetCurrentThread(), wide.c_str());
}
#else
// Linux keeps at most 15 characters of a thread name.
void NameCurrentThread(const std::string& name)
{
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}
#endif

void RunNamed(const Thread::Action& body, const std::string& name)
{
    NameCurrentThread(name);
    body();
}

} // namespace

Thread::Thread(const Action& body, const Action& stopAction, const std::string& name)
    : thread(boost::bind(&RunNamed, body, name)), stopAction(stopAction)
{
}

Thread::~Thread()
{
    if (thread.joinable())
        thread.detach();
}

void Thread::Stop()
{
    stopAction();
}

void Thread::Join()
{
    if (thread.joinable())
        thread.join();
}

} // namespace ThreadAdapter
} // namespace Tools
