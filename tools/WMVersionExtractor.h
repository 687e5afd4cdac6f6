#pragma once

#include "tools/SystemToolsErrors.h"

#include <string>

struct IWMPPlayer;

namespace Tools {
namespace SystemTools {

// The installed media player, asked for its version. COM must be initialised on the
// calling thread, which is the only one to use the object.
class WMVersionExtractor
{
public:
    // Throws SystemError with the creation's result when there is no media player.
    WMVersionExtractor();
    ~WMVersionExtractor();

    WMVersionExtractor(const WMVersionExtractor&) = delete;
    WMVersionExtractor& operator=(const WMVersionExtractor&) = delete;

    // Throws SystemError with the query's result when the player gives no version.
    std::wstring GetVersion() const;

private:
    IWMPPlayer* player;
};

} // namespace SystemTools
} // namespace Tools
