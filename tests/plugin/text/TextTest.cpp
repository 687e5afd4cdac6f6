// Addresses as the plug-in shows and pushes them: never with the credentials they carry.
#include <string>

#include <gtest/gtest.h>

#include "plugin/text/Text.h"

using namespace corvane;

namespace {

TEST(TextTest, AddressesLoseTheirUserInfo)
{
    const struct
    {
        const wchar_t* address;
        const wchar_t* shown;
    } cases[] = {
        {L"http://alice:S3cret@host/a.bin", L"http://host/a.bin"},
        {L"https://alice@host:8443", L"https://host:8443"},
        {L"HTTP://al%40ice:p@ss@host?q#f", L"HTTP://host?q#f"},
        {L"alice:S3cret@host/a.bin", L"host/a.bin"},
        {L"http://host/@scope/a.bin?mail=a@b#c@d", L"http://host/@scope/a.bin?mail=a@b#c@d"},
        {L"host/a?next=http://alice:S3cret@other/", L"host/a?next=http://alice:S3cret@other/"},
        {L"http://host/a.bin", L"http://host/a.bin"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, WithoutUserInfo(c.address)) << c.address;
}

} // namespace
