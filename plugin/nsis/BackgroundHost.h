#pragma once

#include <map>

#include "plugin/session/BackgroundDownloads.h"
#include "plugin/ui/ProgressText.h"

namespace corvane {

class IPluginHost;

// The installer's background downloads, with a speed meter per ID for the texts Query fills.
struct Background
{
    BackgroundDownloads downloads;
    std::map<unsigned, SpeedMeter> speeds;
};

// The installer's background downloads, made with the first of them: that keeps the plug-in
// loaded and the transfer pool alive until the installer's unload message ends them all. Null
// when the installer cannot keep the plug-in loaded.
Background* MakeBackground(IPluginHost& host);
// The background downloads when one was started, else null.
Background* FindBackground();

} // namespace corvane
