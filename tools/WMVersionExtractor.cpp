/*
 * Creates the media player's COM object at construction and asks it for its version string, which
 * arrives as a BSTR that OwnedBstr frees on every path, a throw included. GetMediaPlayerVersion
 * wraps both steps in a temporary extractor whose destructor releases the player.
 */
#include "tools/WMVersionExtractor.h"

#include "tools/SystemTools.h"

#include <oleauto.h>
#include <wmp.h>

namespace Tools {
namespace SystemTools {

namespace {

// Every class context but the remote handler: in-process, handler, local and remote servers.
const DWORD PlayerClassContext = 0x17;

// The constructor's throw site is known to callers by this fixed record.
const char ConstructorSignature[] =
    "__thiscall Tools::SystemTools::WMVersionExtractor::WMVersionExtractor(void)";
const char SourceName[] = "SystemTools";
const unsigned ConstructorLine = 34;

// A BSTR freed with the object.
class OwnedBstr
{
public:
    OwnedBstr() : text(0) {}
    // SysFreeString accepts the null left when no string was received.
    ~OwnedBstr() { SysFreeString(text); }

    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;

    BSTR* Receive() { return &text; }
    // SysStringLen gives the length, so the text is not cut at an embedded NUL; a null BSTR yields
    // an empty string.
    std::wstring Text() const { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

private:
    BSTR text;
};

} // namespace

WMVersionExtractor::WMVersionExtractor() : player(0)
{
    const HRESULT result = CoCreateInstance(__uuidof(WindowsMediaPlayer), 0, PlayerClassContext,
                                            __uuidof(IWMPPlayer), reinterpret_cast<void**>(&player));
    if (FAILED(result) || !player) {
        player = 0;
        // A success that leaves no pointer is reported as E_POINTER. The throw ends construction,
        // so the destructor never runs for this object.
        const long code = FAILED(result) ? result : E_POINTER;
        ::boost::throw_exception(SystemError() << ErrorInfo(code),
                                 ::boost::source_location(SourceName, ConstructorLine, ConstructorSignature));
    }
}

WMVersionExtractor::~WMVersionExtractor()
{
    // Needs no null check: any object that finished construction holds a non-null player.
    player->Release();
}

std::wstring WMVersionExtractor::GetVersion() const
{
    OwnedBstr version;
    const HRESULT result = player->get_versionInfo(version.Receive());
    if (FAILED(result))
        TOOLS_THROW_EXCEPTION(SystemError() << ErrorInfo(result), SourceName);
    return version.Text();
}

std::wstring GetMediaPlayerVersion()
{
    const WMVersionExtractor extractor;
    return extractor.GetVersion();
}

} // namespace SystemTools
} // namespace Tools
