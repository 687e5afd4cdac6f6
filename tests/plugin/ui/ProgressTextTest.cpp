// The progress line: its placeholders and the speed it shows.
#include <string>
#include <vector>

#include <winsock2.h>
#include <gtest/gtest.h>

#include "hftp/EventCode.h"
#include "plugin/ui/ProgressText.h"

using namespace corvane;

namespace {

TEST(ProgressTextTest, Placeholders)
{
    ProgressFacts facts;
    facts.received = 1536;
    facts.total = 3 * 1024 * 1024;
    facts.bytesPerSecond = 2048;
    facts.url = L"http://alice:S3cret@host/@PERCENT@";
    facts.path = L"C:\\dir\\setup.bin";
    EXPECT_EQ(L"0% 1.5 KB of 3.0 MB at 2.0 KB/s, 26 min left: setup.bin from http://host/@PERCENT@ @other@",
              FormatProgressText(L"@PERCENT@% @RECEIVED@ of @TOTAL@ at @SPEED@, @REMAINING@ left: @FILE@ "
                                 L"from @URL@ @other@",
                                 facts));
    facts.received = 512;
    facts.total = 0;
    facts.bytesPerSecond = 0;
    EXPECT_EQ(L"0 512 bytes unknown unknown unknown",
              FormatProgressText(L"@PERCENT@ @RECEIVED@ @TOTAL@ @SPEED@ @REMAINING@", facts));
    facts.received = 5ull << 30;
    facts.total = 10ll << 30;
    facts.bytesPerSecond = 1ll << 30;
    EXPECT_EQ(L"50 5.0 GB 5 s", FormatProgressText(L"@PERCENT@ @RECEIVED@ @REMAINING@", facts));
}

// Several files: counted, and while the total is unknown the bar follows the files' share.
TEST(ProgressTextTest, SeveralFiles)
{
    ProgressFacts facts;
    facts.path = L"C:\\dir\\b.bin";
    facts.filesDone = 2;
    facts.files = 6;
    facts.permille = 415;
    EXPECT_EQ(L"2 of 6, b.bin, 41%",
              FormatProgressText(L"@FILESDONE@ of @FILES@, @FILE@, @PERCENT@%", facts));
    facts.received = 300;
    facts.total = 1000;
    EXPECT_EQ(30, ProgressPercent(facts));
}

TEST(ProgressTextTest, SpeedOverTheLastSeconds)
{
    SpeedMeter meter;
    EXPECT_EQ(0u, meter.BytesPerSecond());
    meter.Add(0, 5000);
    meter.Add(1000, 6000);
    EXPECT_EQ(1000u, meter.BytesPerSecond());
    // Old readings drop out; a lower count is a new download.
    meter.Add(21000, 16000);
    meter.Add(31000, 17000);
    EXPECT_EQ(10000u, meter.BytesPerSecond());
    meter.Add(100, 18000);
    EXPECT_EQ(0u, meter.BytesPerSecond());
    // A long run of readings keeps the last few seconds' worth.
    for (std::uint64_t second = 0; second < 100; ++second)
        meter.Add(second * 500, 20000 + second * 250);
    EXPECT_EQ(2000u, meter.BytesPerSecond());
}

} // namespace
