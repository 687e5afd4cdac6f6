// A body past 4 GiB: byte counts, sizes and the pattern stay right beyond 32 bits.
#include "hftp/EventCode.h"
#include "hftp/IObserver.h"
#include "hftp/ProxyInfo.h"
#include "hftp/detail/LonerService.h"
#include "tests/support/TestServer.h"

#include <boost/make_shared.hpp>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace corvane {
namespace test {
namespace {

// Checks every block against the server's pattern at its offset without keeping the body.
class PatternObserver : public hftp::IObserver
{
public:
    // With Period plus Window bytes of pattern, a compare starting at any offset below 251 still
    // has Window bytes to read.
    PatternObserver() : pattern(PatternBody(Period + Window)) {}

    // A terminal event records its code and final total. A data block is checked for the expected
    // total, and its bytes are checked against the pattern.
    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override
    {
        if (status->GetEventCode() != hftp::DataReceived) {
            terminals.push_back(status->GetEventCode());
            finalTotal = data->GetTotalSize();
            return true;
        }
        if (data->GetTotalSize() != expectedTotal)
            ++wrongTotals;
        const char* bytes = data->GetData();
        // Blocks are compared in pieces of at most Window bytes. received modulo Period is the
        // offset into the repeating pattern; for example, after 300 bytes the compare starts at
        // pattern[49].
        for (std::uint32_t done = 0; done < data->GetSize();) {
            const std::uint32_t piece = std::min<std::uint32_t>(Window, data->GetSize() - done);
            if (std::memcmp(bytes + done, pattern.data() + received % Period, piece) != 0)
                ++wrongBlocks;
            done += piece;
            received += piece;
        }
        return true;
    }

    static constexpr std::uint32_t Period = 251;
    static constexpr std::uint32_t Window = 1 << 20;
    const std::string pattern;
    std::int64_t expectedTotal = 0;
    // The count is 64-bit, so it passes 2^32 without wrapping.
    std::uint64_t received = 0;
    int wrongTotals = 0;
    int wrongBlocks = 0;
    std::vector<int> terminals;
    std::int64_t finalTotal = -1;
};

TEST(LargeBody, MoreThan4GiBThroughALonerService)
{
    // This is 4294971395 bytes, which is 4099 more than a 32-bit count can hold.
    const std::uint64_t size = (std::uint64_t(1) << 32) + 4099;
    const auto observer = boost::make_shared<PatternObserver>();
    observer->expectedTotal = static_cast<std::int64_t>(size);
    // Released, the loner waits for its transfer's end.
    std::unique_ptr<hftp::detail::LonerService>(new hftp::detail::LonerService(
        ServerUrl("/bytes/" + std::to_string(size)), observer, hftp::ProxyInfo(), "", "", 0, {}));
    EXPECT_EQ(size, observer->received);
    EXPECT_EQ(0, observer->wrongBlocks);
    EXPECT_EQ(0, observer->wrongTotals);
    // There must be exactly one terminal event, and it must be Completed.
    ASSERT_EQ(std::vector<int>{hftp::Completed}, observer->terminals);
    EXPECT_EQ(static_cast<std::int64_t>(size), observer->finalTotal);
}

} // namespace
} // namespace test
} // namespace corvane
