#pragma once

#include <string>
#include <vector>

namespace hftp {

// A client's own request header lines, "Name: value", and where each may go.
struct HeaderLines
{
    HeaderLines() {}
    // A plain list: every line goes with every request.
    HeaderLines(const std::vector<std::wstring>& lines) : everyHop(lines) {}

    // Sent with every request, also to wherever a redirect leads.
    std::vector<std::wstring> everyHop;
    // Sent only to the scheme, host and port of the address the service was created for: a
    // redirect elsewhere leaves them out, as libcurl leaves out credentials.
    std::vector<std::wstring> originOnly;
};

} // namespace hftp
