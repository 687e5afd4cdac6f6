#pragma once

#include <windows.h>

#include <string>

namespace corvane {

// What a configuration script answered for an address: a proxy list, or why there is none.
struct ScriptAnswer
{
    enum Kind
    {
        // The script answered; `list` holds its proxies, empty for a direct connection.
        Answered,
        // No script could be found, fetched or run, or it did not answer within the bound.
        None,
        // The caller's cancel event was set first.
        Cancelled
    };
    Kind kind = None;
    std::wstring list;
};

// A configuration script (`script`, or one detected when `detect`) runs in WinHTTP's script
// engine, where nothing can stop it: one that never returns would hold its thread, and a call
// on it, for ever. So the question goes to a process of its own (the system's rundll32 running
// this module's helper entry), which is ended once `milliseconds` have passed or `cancel` (may be
// null) is set; nothing of it outlives the call. The address goes without its user name and
// password: the script comes from the network.
ScriptAnswer AskScriptApart(const std::wstring& url, bool detect, const std::wstring& script, HANDLE cancel,
                            unsigned milliseconds);

// The helper process's side: reads the question from standard input, asks WinHTTP and writes the
// answer to standard output.
void ServeScriptQuery();

// Asks WinHTTP in the calling thread; false when there is no answer.
bool AskScript(const std::wstring& url, bool detect, const std::wstring& script, std::wstring& list);

} // namespace corvane
