#pragma once

// The references the transfer figures are measured against: one body through a plain
// curl_easy_perform whose write function drops the bytes, with libcurl's defaults, or tuned the
// way a careful author tunes it (the largest receive buffer libcurl has).
#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {
namespace bench {

enum class PlainSettings
{
    Defaults,
    Tuned
};

// The receive buffer of the tuned reference.
const long TunedReceiveBuffer = 512 * 1024;

inline std::size_t DiscardBody(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

// Seconds for one transfer of `url`; negative when it did not deliver `size` bytes.
inline double PlainSeconds(const std::string& url, std::uint64_t size, PlainSettings settings)
{
    const auto start = std::chrono::steady_clock::now();
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DiscardBody);
    if (settings == PlainSettings::Tuned)
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, TunedReceiveBuffer);
    const CURLcode result = curl_easy_perform(easy);
    curl_off_t received = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_cleanup(easy);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result == CURLE_OK && static_cast<std::uint64_t>(received) == size ? seconds : -1;
}

} // namespace bench
} // namespace corvane
