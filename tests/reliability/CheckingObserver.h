#pragma once

#include "hftp/IObserver.h"

#include <boost/optional.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <curl/curl.h>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace test {

// What one transfer told its observer.
struct Outcome
{
    int terminals = 0;
    int code = -1;
    boost::optional<CURLcode> curl;
    int http = 0;
    std::int64_t total = 0;
    std::string body;
    std::size_t blocks = 0;
    std::size_t headers = 0;
    // Broken promises of the observer contract, in the order they happened.
    std::vector<std::string> violations;
    std::set<std::thread::id> threads;
};

// Records a transfer and checks the contract on every call: data blocks of 1 to 4096 bytes
// with data, nothing after the terminal event, all calls on one thread. Safe to read from
// another thread than the one the transfer runs on.
class CheckingObserver : public hftp::IObserver
{
public:
    bool OnEvent(hftp::IDataAccessor* data, hftp::IDownloadStatus* status) override;
    bool OnHeader(hftp::IDownloadStatus* status) override;

    // False when no terminal event came within the limit (a hang).
    bool WaitForEnd(std::chrono::seconds limit);
    Outcome Result() const;

    // Answers false to the header line with this index (none when negative).
    int stopAtHeader = -1;

private:
    void Enter(const char* call);
    void Violation(const std::string& text);

    mutable std::mutex mutex;
    std::condition_variable ended;
    Outcome outcome;
};

} // namespace test
} // namespace corvane
