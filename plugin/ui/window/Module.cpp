#include "plugin/ui/window/Module.h"

namespace corvane {

// The linker's symbol for the load address of the image this code is linked into.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace Window {

namespace {

Module module = {reinterpret_cast<HINSTANCE>(&__ImageBase), {}};

} // namespace

Module& GetModule()
{
    return module;
}

} // namespace Window

} // namespace corvane
