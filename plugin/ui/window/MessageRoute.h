#pragma once

#include <windows.h>

#include <cstddef>

namespace corvane {
namespace Window {

// One row of a window's message table: a message and the member that answers it.
template <class Owner>
struct MessageRoute
{
    UINT message;
    LRESULT (Owner::*handler)();
};

// Answers `message` with the member `routes` names for it; false when none does.
template <class Owner, std::size_t Size>
bool RouteMessage(Owner& owner, const MessageRoute<Owner> (&routes)[Size], UINT message, LRESULT& result)
{
    for (const MessageRoute<Owner>& route : routes) {
        if (route.message != message)
            continue;
        result = (owner.*route.handler)();
        return true;
    }
    return false;
}

} // namespace Window
} // namespace corvane
