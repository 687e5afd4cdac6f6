#pragma once

#include <cstddef>

namespace hftp {
namespace detail {

// libcurl's write function of a Service (the user pointer): passes body bytes on to the
// observer as data events of at most 4096 bytes, cut to the requested range.
std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* service);

} // namespace detail
} // namespace hftp
