#pragma once

#include <boost/cstdint.hpp>

namespace AOTL {
namespace detail {
namespace Platform {

// The operating system's number for a thread; no running thread has 0.
typedef boost::uint32_t ThreadId;

ThreadId CurrentThreadId();

// Stores desired in *slot if *slot holds expected; returns what *slot held before.
void* CompareExchangePointer(void** slot, void* desired, void* expected);

// Stores desired in *slot; returns what *slot held before.
void* ExchangePointer(void** slot, void* desired);

// Reads *slot; everything written before the pointer was stored is visible afterwards.
void* LoadPointer(void** slot);

} // namespace Platform
} // namespace detail
} // namespace AOTL
