#pragma once

#include <curl/curl.h>

namespace hftp {
namespace detail {

// Told by the curl pool, on the shared worker, that its registered transfer is done.
class IPooled
{
public:
    virtual ~IPooled() {}

    virtual void OnCompleted(CURLcode result) = 0;
};

} // namespace detail
} // namespace hftp
