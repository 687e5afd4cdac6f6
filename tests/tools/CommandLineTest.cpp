/*
 * Checks SplitCommandLine against a table of command lines and the arguments each must split into.
 */
#include "tools/SystemTools.h"

#include <gtest/gtest.h>

namespace {

typedef std::vector<std::wstring> Arguments;

struct Case
{
    std::wstring text;
    Arguments expected;
};

TEST(SplitCommandLine, FollowsTheWindowsQuotingRules)
{
    // Backslashes are literal unless they precede a quote: four before a quote become two and the
    // quote opens a quoted part, while a lone quote yields one empty argument and two quotes yield
    // none.
    const Case cases[] = {
        {L"a \"b c\" d", {L"a", L"b c", L"d"}},
        {L"\"a\\\"b\"", {L"a\"b"}},
        {L"a\\\\\\\\\"b c\"", {L"a\\\\b c"}},
        {L"\"", {L""}},
        {L"\"\"", {}},
        {L"\"\" b", {L"", L"b"}},
        {L"   ", {}},
        {L"", {}},
        {L"  a   b  ", {L"a", L"b"}},
        {L"a\\b\\\\c", {L"a\\b\\\\c"}},
        {L"a\\\\\\\"b", {L"a\\\"b"}},
        {L"tail\\\\", {L"tail\\\\"}},
        {L"\"open quote", {L"open quote"}},
        {L"a\tb", {L"a\tb"}},
        {L"x \"\" y", {L"x", L"", L"y"}},
        {L"ab\"c d\"ef g", {L"abc def", L"g"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Tools::SystemTools::SplitCommandLine(c.text)) << c.text;
}

} // namespace
