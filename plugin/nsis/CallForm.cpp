/*
 * Tells the two calling forms apart: a small number where a pointer would be, and addresses inside
 * the running executable's image as its headers give it.
 */
#include "plugin/nsis/CallForm.h"

#include <windows.h>

namespace corvane {

namespace {

const std::uintptr_t FirstMappedAddress = 0x10000;

struct ImageRange
{
    std::uintptr_t begin;
    std::uintptr_t end;

    bool Holds(const void* address, std::size_t size) const
    {
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
        // Checks that size bytes from `at` fit before `end` without computing at + size, which
        // could wrap; e.g. with begin 0x400000 and end 0x480000, 8 bytes fit at 0x47fff8 but not
        // at 0x47fffc.
        return at >= begin && at <= end && end - at >= size;
    }
};

ImageRange MainImage()
{
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(base);
    return ImageRange{begin, begin + nt->OptionalHeader.SizeOfImage};
}

} // namespace

bool IsStringSize(std::uintptr_t value)
{
    return value != 0 && value < FirstMappedAddress;
}

bool IsCommandCall(const void* returnAddress, std::uintptr_t stringSize, const void* stackTop,
                   const Nsis::ExtraParameters* extra)
{
    if (!IsStringSize(stringSize))
        return false;
    const ImageRange image = MainImage();
    // Every address is checked to lie in the image before anything is read through it.
    if (!image.Holds(returnAddress, 1) || !image.Holds(stackTop, sizeof(void*)) ||
        !image.Holds(extra, sizeof(Nsis::ExtraParameters)))
        return false;
    // The flags pointer is read from the already checked extra parameters and checked in turn
    // before the version is read through it.
    return image.Holds(extra->execFlags, sizeof(Nsis::ExecFlags)) &&
           extra->execFlags->pluginApiVersion >= Nsis::PluginApiVersion1;
}

} // namespace corvane
