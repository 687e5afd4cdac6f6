#pragma once

#include <objbase.h>

namespace Tools {
namespace detail {

// Owns one reference to a COM interface and releases it with the object.
template <typename Interface>
class ComPtr
{
public:
    ComPtr() : pointer(0) {}

    ~ComPtr()
    {
        if (pointer)
            pointer->Release();
    }

    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* operator->() const { return pointer; }
    Interface* Get() const { return pointer; }

    // For the creating call's out argument; the object must be empty.
    Interface** Receive() { return &pointer; }
    void** ReceiveVoid() { return reinterpret_cast<void**>(&pointer); }

private:
    Interface* pointer;
};

} // namespace detail
} // namespace Tools
