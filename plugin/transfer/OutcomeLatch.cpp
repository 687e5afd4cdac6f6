#include "plugin/transfer/OutcomeLatch.h"

namespace corvane {

OutcomeLatch::OutcomeLatch()
    : completed(false),
      failed(false),
      interrupted(false),
      flagSet(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      interruptionSet(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

OutcomeLatch::~OutcomeLatch()
{
    if (flagSet)
        CloseHandle(flagSet);
    if (interruptionSet)
        CloseHandle(interruptionSet);
}

void OutcomeLatch::Interrupt()
{
    Set(interrupted);
    if (interruptionSet)
        SetEvent(interruptionSet);
}

bool OutcomeLatch::Wait(unsigned milliseconds)
{
    if (!completed && !failed && !interrupted)
        WaitForSingleObject(flagSet, milliseconds);
    return completed || failed || interrupted;
}

void OutcomeLatch::Reset()
{
    completed = false;
    failed = false;
    ResetEvent(flagSet);
    // An interruption that came before the reset still ends what follows at once.
    if (interrupted)
        SetEvent(flagSet);
}

bool OutcomeLatch::Pause(unsigned milliseconds)
{
    Reset();
    // Without its event a pause could not be cancelled: it ends at once instead.
    return !interrupted && WaitForSingleObject(flagSet, milliseconds) == WAIT_TIMEOUT && !interrupted;
}

void OutcomeLatch::Set(std::atomic<bool>& flag)
{
    flag = true;
    SetEvent(flagSet);
}

} // namespace corvane
