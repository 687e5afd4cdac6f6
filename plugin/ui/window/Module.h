#pragma once

#include <windows.h>

#include "plugin/ui/window/CreationList.h"

namespace corvane {

namespace Window {

// The module-wide objects of the window layer.
struct Module
{
    // This library's own module: every template, bitmap and string comes from here.
    HINSTANCE instance;
    // Dialog objects whose windows are being created, waiting to be bound to them.
    CreationList creating;
};

Module& GetModule();

} // namespace Window

} // namespace corvane
