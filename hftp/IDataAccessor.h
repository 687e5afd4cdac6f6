#pragma once

#include <cstdint>

namespace hftp {

// The data view of one event: valid only during the observer call that received it.
class IDataAccessor
{
public:
    virtual ~IDataAccessor() {}

    virtual std::uint32_t GetSize() const = 0;
    // Points into libcurl's receive buffer; null for events without data.
    virtual const char* GetData() const = 0;
    // Size of the whole resource as announced; 0 while nothing has been announced.
    virtual std::int64_t GetTotalSize() const = 0;
};

} // namespace hftp
