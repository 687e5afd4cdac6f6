#pragma once

#include "plugin/session/DownloadSession.h"
#include "plugin/ui/ProgressText.h"

namespace corvane {

// The session's figures for a progress text, the speed measured with `speed` (one meter for all
// readings of one display).
ProgressFacts ReadProgress(const DownloadSession& session, SpeedMeter& speed);

} // namespace corvane
