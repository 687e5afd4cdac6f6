// Telling a direct call of an export from the installer's command call: only a small string size
// with a stack, extra parameters and flags inside the calling program's own image is the
// installer's.
#include <windows.h>

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "plugin/nsis/CallForm.h"

using namespace corvane;

namespace {

// Where an installer keeps them: in its own image.
Nsis::ExecFlags imageFlags;
Nsis::ExtraParameters imageExtra;
void* imageStackTop;

void MarkerInImage()
{
}

TEST(CallFormTest, StringSizeOrPointer)
{
    const struct
    {
        std::uintptr_t value;
        bool isSize;
    } cases[] = {{0, false},     {1, true},        {1024, true},
                 {0xFFFF, true}, {0x10000, false}, {reinterpret_cast<std::uintptr_t>(&imageFlags), false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.isSize, IsStringSize(c.value)) << c.value;
}

TEST(CallFormTest, OnlyTheInstallersOwnArgumentsMakeACommandCall)
{
    imageFlags.pluginApiVersion = Nsis::PluginApiVersion1;
    imageExtra.execFlags = &imageFlags;
    const void* inImage = reinterpret_cast<const void*>(&MarkerInImage);
    const void* inSystem =
        reinterpret_cast<const void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "Sleep"));
    std::unique_ptr<Nsis::ExtraParameters> onHeap(new Nsis::ExtraParameters(imageExtra));

    EXPECT_TRUE(IsCommandCall(inImage, 1024, &imageStackTop, &imageExtra));
    EXPECT_FALSE(IsCommandCall(inImage, 0, &imageStackTop, &imageExtra)) << "no string size";
    EXPECT_FALSE(IsCommandCall(inSystem, 1024, &imageStackTop, &imageExtra)) << "called from elsewhere";
    EXPECT_FALSE(IsCommandCall(inImage, 1024, nullptr, &imageExtra)) << "no stack";
    EXPECT_FALSE(IsCommandCall(inImage, 1024, &imageStackTop, onHeap.get())) << "extra outside the image";
    imageFlags.pluginApiVersion = 0;
    EXPECT_FALSE(IsCommandCall(inImage, 1024, &imageStackTop, &imageExtra)) << "no interface version";
}

} // namespace
