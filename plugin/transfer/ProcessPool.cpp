/*
 * A shared atomic flag lets KeepProcessPool stop ReleaseProcessPool's teardown of the library's
 * process objects; EndProcessPool clears it and tears down regardless.
 */
#include "plugin/transfer/ProcessPool.h"

#include <atomic>

#include "hftp/TearDownProcessObjects.h"

namespace corvane {

namespace {

std::atomic<bool> kept(false);

} // namespace

void KeepProcessPool()
{
    kept = true;
}

void ReleaseProcessPool()
{
    if (!kept)
        hftp::TearDownProcessObjects();
}

void EndProcessPool()
{
    kept = false;
    hftp::TearDownProcessObjects();
}

} // namespace corvane
