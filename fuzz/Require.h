#pragma once

#include <cstdio>
#include <cstdlib>

// A fuzz target's invariant: a broken one stops the run with its words, and the fuzzer keeps
// the input that broke it.
inline void Require(bool condition, const char* invariant)
{
    if (condition)
        return;
    std::fprintf(stderr, "broken invariant: %s\n", invariant);
    std::abort();
}
