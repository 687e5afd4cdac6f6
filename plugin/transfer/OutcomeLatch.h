#pragma once

#include <windows.h>

#include <atomic>

namespace corvane {

// How a transfer's attempt stands for the thread that waits on it: completed, failed or
// interrupted. Set on the transfer's worker thread (or, for an interruption, any thread); each
// wait ends at once when a flag is set. An interruption outlasts Reset, so that it also ends
// every later attempt and pause.
class OutcomeLatch
{
public:
    OutcomeLatch();
    ~OutcomeLatch();
    OutcomeLatch(const OutcomeLatch&) = delete;
    OutcomeLatch& operator=(const OutcomeLatch&) = delete;

    void SetCompleted() { Set(completed); }
    void SetFailed() { Set(failed); }
    void Interrupt() { Set(interrupted); }

    bool IsCompleted() const { return completed; }
    bool IsFailed() const { return failed; }
    bool IsInterrupted() const { return interrupted; }

    // Waits up to `milliseconds` for any flag; true when one is set.
    bool Wait(unsigned milliseconds);
    // Forgets completion and failure before a new attempt.
    void Reset();
    // Waits `milliseconds` unless interrupted meanwhile; false when interrupted. A completion or
    // failure of an earlier attempt arriving late ends the pause too.
    bool Pause(unsigned milliseconds);

private:
    void Set(std::atomic<bool>& flag);

    std::atomic<bool> completed;
    std::atomic<bool> failed;
    std::atomic<bool> interrupted;
    // Set with any flag; without it (the system could not make one) every wait ends at once.
    const HANDLE flagSet;
};

} // namespace corvane
