#pragma once

namespace hftp {

// A running transfer. Releasing the last reference ends it.
class IService
{
public:
    virtual ~IService() {}

    // Returns once the transfer has ended where the service runs it on a thread of its
    // own; does nothing otherwise.
    virtual void Wait() {}
};

} // namespace hftp
