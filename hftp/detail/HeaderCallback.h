#pragma once

#include <cstddef>

namespace hftp {
namespace detail {

// libcurl's header function of a Service (the user pointer): one call per response header
// line. Tells the observer about the line and learns the status and the total size.
std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* service);

} // namespace detail
} // namespace hftp
