#include "plugin/nsis/BackgroundHost.h"

#include <memory>

#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

#include "plugin/nsis/IPluginHost.h"
#include "plugin/nsis/NsisApi.h"
#include "plugin/transfer/ProcessPool.h"

namespace corvane {

namespace {

boost::mutex hostMutex;
// Never destroyed by a static destructor: at the process's end, with the threads already gone,
// a join would never return.
Background* current = nullptr;

// Runs on the installer's main thread before it frees the plug-in, not under the loader's lock,
// so the threads can be waited for here.
void EndBackground()
{
    std::unique_ptr<Background> ending;
    {
        boost::lock_guard<boost::mutex> lock(hostMutex);
        ending.reset(current);
        current = nullptr;
    }
    if (!ending)
        return;
    ending->downloads.EndAll();
    ending.reset();
    EndProcessPool();
}

UINT_PTR __cdecl OnInstallerMessage(int message)
{
    try {
        if (message == Nsis::UnloadMessage)
            EndBackground();
    } catch (...) {
    }
    return 0;
}

} // namespace

Background* MakeBackground(IPluginHost& host)
{
    boost::lock_guard<boost::mutex> lock(hostMutex);
    if (current)
        return current;
    if (!host.StayLoaded(OnInstallerMessage))
        return nullptr;
    current = new Background;
    KeepProcessPool();
    return current;
}

Background* FindBackground()
{
    boost::lock_guard<boost::mutex> lock(hostMutex);
    return current;
}

} // namespace corvane
