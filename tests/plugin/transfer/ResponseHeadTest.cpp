// Reading the answer's head: where a range starts and the validator of the last answer.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hftp/EventCode.h"
#include "plugin/transfer/ResponseHead.h"

using namespace corvane;

namespace {

TEST(ResponseHeadTest, RangeStartsUpToSixtyThreeBits)
{
    const struct
    {
        const char* value;
        std::int64_t start;
    } cases[] = {
        {"bytes 0-99/100", 0},
        {"bytes 4294967296-5368709119/5368709120", 4294967296LL},
        {"bytes  9223372036854775806-9223372036854775806/*", 9223372036854775806LL},
        {"bytes 9223372036854775808-9223372036854775809/*", -1},
        {"bytes */100", -1},
        {"bytes 12/100", -1},
        {"items 0-9/10", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.start, ReadRangeStart(c.value)) << c.value;
}

TEST(ResponseHeadTest, ValidatorOfTheLastAnswer)
{
    ResponseHead head;
    for (const char* line :
         {"HTTP/1.1 302 Found\r\n", "ETag: \"redirect\"\r\n", "\r\n", "HTTP/1.1 206 Partial\r\n",
          "etag:  W/\"weak\" \r\n", "LAST-MODIFIED: Wed, 01 Dec 2021 10:00:00 GMT\r\n",
          "Content-Range: bytes 5000000000-5000000009/5000000010\r\n"})
        head.Read(line);
    EXPECT_FALSE(head.IsComplete());
    head.Read("\r\n");
    EXPECT_TRUE(head.IsComplete());
    EXPECT_EQ(5000000000LL, head.RangeStart());
    // A weak ETag cannot ask for a range; the date can.
    EXPECT_EQ("Wed, 01 Dec 2021 10:00:00 GMT", head.Validator());
    head.Read("HTTP/1.1 200 OK\r\n");
    head.Read("ETag: \"v1\"\r\n");
    EXPECT_EQ("\"v1\"", head.Validator());
    EXPECT_EQ(-1, head.RangeStart());
}

} // namespace
