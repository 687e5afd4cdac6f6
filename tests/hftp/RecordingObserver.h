#pragma once

#include "hftp/IObserver.h"

#include <boost/optional.hpp>
#include <boost/optional/optional_io.hpp>
#include <cstdint>
#include <curl/curl.h>
#include <string>
#include <vector>

namespace corvane {
namespace test {

// One observer call as the engine reported it.
struct Recorded
{
    int code;
    std::uint32_t size;
    bool hasData;
    std::int64_t total;
    int http;
    boost::optional<std::string> header;
    boost::optional<CURLcode> curl;
    long osError;
};

// Records every call; answers false where told to.
class RecordingObserver : public hftp::IObserver
{
public:
    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override;
    bool OnHeader(hftp::IDownloadStatus* status) override;
    std::uint32_t GetMaxReceiveSpeed() override;
    long GetConnectTimeout() override { return connectTimeout; }
    std::uint32_t GetLargestBlock() override { return largestBlockAsked; }

    // Every event other than data blocks, in order.
    std::vector<Recorded> Events() const;

    // Answers: false to the header line / data block with this index (none when negative).
    int stopAtHeader = -1;
    int stopAtBlock = -1;
    std::uint32_t maxReceiveSpeed = 0xFFFFFFFFu;
    long connectTimeout = 0;
    std::uint32_t largestBlockAsked = 4096;

    std::vector<Recorded> calls;
    // Header notifications (their total is not part of the status view: -1).
    std::vector<Recorded> headers;
    // The data events' bytes, joined.
    std::string body;
    std::size_t blocks = 0;
    // Header notifications that had come when the first data block arrived.
    std::size_t headersAtFirstBlock = 0;
    std::size_t largestBlock = 0;
    int speedQueries = 0;
};

} // namespace test
} // namespace corvane
