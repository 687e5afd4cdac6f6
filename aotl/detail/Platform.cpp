/*
 * Implements the thread identifier and atomic pointer operations declared in Platform.h, with
 * Windows interlocked calls on _WIN32 and GCC __atomic builtins elsewhere. SharedThread publishes
 * and empties its worker slot through the pointer operations, and WorkerThread::IsWorkerThread
 * compares against CurrentThreadId.
 */
#include "aotl/detail/Platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace AOTL {
namespace detail {
namespace Platform {

#ifdef _WIN32

ThreadId CurrentThreadId()
{
    return GetCurrentThreadId();
}

void* CompareExchangePointer(void** slot, void* desired, void* expected)
{
    return InterlockedCompareExchangePointer(slot, desired, expected);
}

void* ExchangePointer(void** slot, void* desired)
{
    return InterlockedExchangePointer(slot, desired);
}

void* LoadPointer(void** slot)
{
    // A compare-exchange that never changes the value is a read with a full barrier.
    return InterlockedCompareExchangePointer(slot, 0, 0);
}

#else

ThreadId CurrentThreadId()
{
    return static_cast<ThreadId>(gettid());
}

void* CompareExchangePointer(void** slot, void* desired, void* expected)
{
    // On failure the builtin writes the slot's current value into expected; on success expected
    // already equals that old value. Either way, returning expected yields what the slot held
    // before.
    __atomic_compare_exchange_n(slot, &expected, desired, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    return expected;
}

void* ExchangePointer(void** slot, void* desired)
{
    return __atomic_exchange_n(slot, desired, __ATOMIC_ACQ_REL);
}

void* LoadPointer(void** slot)
{
    return __atomic_load_n(slot, __ATOMIC_ACQUIRE);
}

#endif

} // namespace Platform
} // namespace detail
} // namespace AOTL
