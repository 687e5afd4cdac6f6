#pragma once

#include <windows.h>

namespace corvane {

namespace Window {

// Owns a GDI object (font, bitmap, region) and deletes it when it goes.
template <typename Handle>
class GdiObject
{
public:
    explicit GdiObject(Handle handle = nullptr) : handle(handle) {}
    ~GdiObject() { Reset(nullptr); }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Handle Get() const { return handle; }

    void Reset(Handle replacement)
    {
        if (handle)
            DeleteObject(handle);
        handle = replacement;
    }

private:
    Handle handle;
};

} // namespace Window

} // namespace corvane
