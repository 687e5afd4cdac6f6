#pragma once

#include <cstdint>
#include <type_traits>

namespace HTL {

namespace Default {

// Handles obtained by the platform call that returns them, with nothing more to it.
struct CreatePolicy
{
};

} // namespace Default

namespace Detail {

template <typename HandleT>
std::intptr_t ToValue(HandleT handle)
{
    if constexpr (std::is_pointer<HandleT>::value)
        return reinterpret_cast<std::intptr_t>(handle);
    else
        return static_cast<std::intptr_t>(handle);
}

template <typename HandleT>
HandleT FromValue(std::intptr_t value)
{
    if constexpr (std::is_pointer<HandleT>::value)
        return reinterpret_cast<HandleT>(value);
    else
        return static_cast<HandleT>(value);
}

} // namespace Detail

// What a kind of handle is: its type, the value that means "no handle" (as an integer,
// since pointer constants such as INVALID_HANDLE_VALUE cannot be template arguments),
// how it is closed, who looks at the close result, and how such handles are obtained.
template <typename HandleT, std::intptr_t NoHandleValue, typename CloseFunctionT,
          CloseFunctionT CloseFunction, typename CheckerT, typename CreatePolicyT>
struct HandlePolicy
{
    typedef HandleT HandleType;
    typedef CheckerT Checker;
    typedef CreatePolicyT CreatePolicy;

    static HandleType NoHandle() { return Detail::FromValue<HandleType>(NoHandleValue); }

    static bool IsNoHandle(HandleType handle) { return Detail::ToValue(handle) == NoHandleValue; }

    static void Close(HandleType handle)
    {
        if (IsNoHandle(handle))
            return;
        Checker::Check(CloseFunction(handle));
    }
};

} // namespace HTL
