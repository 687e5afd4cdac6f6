#pragma once

#include <stdexcept>

namespace boost {

// Thrown on a worker when the object a queued call was meant for no longer exists.
class disposed_exception : public std::runtime_error
{
public:
    disposed_exception() : std::runtime_error("Object disposed") {}
};

} // namespace boost
