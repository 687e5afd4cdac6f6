#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "plugin/transfer/DownloadOptions.h"
#include "plugin/transfer/DownloadRequest.h"

namespace corvane {

// How a command shows its downloads.
enum class DisplayMode
{
    Popup,
    Page,
    Silent
};

// One `Download` command as the script wrote it, its options applied.
struct DownloadCommand
{
    std::vector<DownloadRequest> requests;
    DisplayMode mode = DisplayMode::Popup;
    // Empty: the installer's own caption.
    std::wstring caption;
    // Empty: the default text.
    std::wstring text;
    // Empty with `banner` set: the built-in banner.
    std::wstring bannerFile;
    bool banner = true;
    bool cancel = true;
    // Empty: the label of the installer's own Cancel button.
    std::wstring cancelText;
    DownloadOptions options = CommandDefaults();
    // Get: the code page the answer is read in; 0: its Content-Type's charset, else UTF-8.
    UINT codePage = 0;
    // The file /POSTFILE named; read once the options are known.
    std::wstring postFile;
    // Start and leave the downloads running; Wait shows them.
    bool background = false;
    // Set by an option whose value cannot be used: what is wrong with it.
    std::wstring badValue;
};

// Reads the items of a command up to its "/END": options (case-insensitive, anywhere before the
// end) and URL FILE pairs. Answers an empty text and fills `command`, or the reason the
// arguments are refused.
std::wstring ParseDownloadCommand(const std::vector<std::wstring>& items, DownloadCommand& command);

// Reads the items of a `Get` command: the options that make sense without a file, and one URL
// (whose request has no path).
std::wstring ParseGetCommand(const std::vector<std::wstring>& items, DownloadCommand& command);

// Reads the items of a `Wait` command: window options and one ID, as its text.
std::wstring ParseWaitCommand(const std::vector<std::wstring>& items, DownloadCommand& command,
                              std::wstring& id);

// The marker that ends a command's items.
extern const wchar_t* const EndMarker;

// Whether `item` is an option that takes the next item as its value, whatever that is: a value
// equal to the end marker does not end the items.
bool TakesValue(const std::wstring& item);

} // namespace corvane
