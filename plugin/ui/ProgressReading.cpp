/*
 * Takes one snapshot of the session's figures into ProgressFacts. It also feeds the byte count,
 * stamped with GetTickCount64's steady milliseconds, to the caller's SpeedMeter, so that
 * bytesPerSecond reflects the recent readings.
 */
#include "plugin/ui/ProgressReading.h"

#include <windows.h>

namespace corvane {

ProgressFacts ReadProgress(const DownloadSession& session, SpeedMeter& speed)
{
    const SessionProgress progress = session.GetProgress();
    speed.Add(progress.received, GetTickCount64());
    ProgressFacts facts;
    facts.received = progress.received;
    facts.total = progress.total;
    facts.bytesPerSecond = speed.BytesPerSecond();
    facts.url = progress.url;
    facts.path = progress.path;
    facts.filesDone = progress.filesDone;
    facts.files = progress.count;
    facts.permille = progress.permille;
    return facts;
}

} // namespace corvane
