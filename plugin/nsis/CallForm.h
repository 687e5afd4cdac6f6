#pragma once

#include <cstdint>

#include "plugin/nsis/NsisApi.h"

namespace corvane {

// One export serves two callers: the System plug-in's cdecl call with the export's own arguments,
// and the installer's plug-in command call (parent window, string size, variables, stack, extra
// parameters).

// A command passes the string size where a direct call passes a pointer: a small number that no
// pointer can be, since nothing is ever mapped in the first 64 KiB.
bool IsStringSize(std::uintptr_t value);

// Whether arguments read from a call that passed none are the installer's own: the call came
// from the installer's executable, with a string size, and a stack and extra parameters that lie
// in that executable's image, where the installer keeps them.
bool IsCommandCall(const void* returnAddress, std::uintptr_t stringSize, const void* stackTop,
                   const Nsis::ExtraParameters* extra);

} // namespace corvane
