#pragma once

namespace corvane {

class IPluginHost;

// The plug-in commands. Each takes its arguments from the installer's stack and pushes one
// result; none throws. In a silent installer none shows a window or waits for a click.

// HTTPDownload URL FILE: pushes 1 when the file was downloaded completely, else 0.
void RunHttpDownloadCommand(IPluginHost& host);
// ShowErrorWindow: pushes 1 for "Try Again", else 0 (at once in a silent installer).
void RunShowErrorWindowCommand(IPluginHost& host);
// Download [options] URL FILE [URL FILE...] /END: pushes "OK" or the reason it did not complete.
void RunDownloadCommand(IPluginHost& host);
// Download /BACKGROUND pushes an ID at once instead, and the downloads go on until the installer
// ends. Wait [window options] ID /END: shows them until their end, then pushes Download's result.
void RunWaitCommand(IPluginHost& host);
// Query ID TEXT: pushes TEXT with the download's figures and @STATUS@ ("Running" or its result).
void RunQueryCommand(IPluginHost& host);
// Cancel ID: cancels the download, its partial files deleted, and pushes "OK".
void RunCancelCommand(IPluginHost& host);
// Get [options] URL /END: pushes the answer's text (empty unless it came), then "OK" or the
// reason, always two items.
void RunGetCommand(IPluginHost& host);

} // namespace corvane
