// plain_download URL: the reference transfer, libcurl's easy interface with its default buffer and
// a write function that only counts. Prints the seconds taken and the bytes received.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>

namespace {

size_t Count(char*, size_t size, size_t count, void* total)
{
    *static_cast<curl_off_t*>(total) += size * count;
    return size * count;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: plain_download URL\n");
        return 2;
    }
    curl_global_init(CURL_GLOBAL_ALL);
    CURL* handle = curl_easy_init();
    curl_off_t total = 0;
    curl_easy_setopt(handle, CURLOPT_URL, argv[1]);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Count);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &total);
    const auto start = std::chrono::steady_clock::now();
    const CURLcode result = curl_easy_perform(handle);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    curl_easy_cleanup(handle);
    curl_global_cleanup();
    std::printf("%.3f %lld\n", elapsed.count(), static_cast<long long>(total));
    return result == CURLE_OK ? 0 : 1;
}
