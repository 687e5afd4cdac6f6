// Faults the string helpers' fuzzer found, kept fixed.
#include "tools/StringTools.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace test {
namespace {

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Characters far apart, as the 32-bit wide characters of a native build can be: the
// comparison must still be an order.
TEST(StringToolsFindings, CompareNoCaseIsAntisymmetricForAnyCharacters)
{
    const wchar_t far = static_cast<wchar_t>(sizeof(wchar_t) == 4 ? 0x80000000u : 0xFFFFu);
    const std::wstring texts[] = {L"",
                                  std::wstring(1, L'\0'),
                                  L"a",
                                  L"B",
                                  std::wstring(1, far),
                                  std::wstring(L"a") + far,
                                  std::wstring(1, static_cast<wchar_t>(0x7FFFFFFF))};
    for (const std::wstring& first : texts) {
        for (const std::wstring& second : texts) {
            EXPECT_EQ(Sign(Tools::StringTools::CompareNoCase(first, second)),
                      -Sign(Tools::StringTools::CompareNoCase(second, first)));
        }
    }
    EXPECT_GT(Tools::StringTools::CompareNoCase(std::wstring(1, far), L""), 0);
}

} // namespace
} // namespace test
} // namespace corvane
