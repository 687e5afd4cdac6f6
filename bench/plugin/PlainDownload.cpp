// plain_download [--tuned] URL FILE: the reference transfer, libcurl's easy interface writing the
// body to FILE through stdio, at their defaults or tuned the way a careful author tunes them (the
// largest receive buffer libcurl has, a 1 MiB stdio buffer, the size of the plug-in's writes).
// Prints the seconds taken, the bytes received and the wall-clock time (seconds since the epoch)
// at which it was done; fails when the transfer or a write failed.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

struct Target
{
    std::FILE* file;
    curl_off_t total;
};

size_t Write(char* data, size_t size, size_t count, void* target)
{
    Target& to = *static_cast<Target*>(target);
    const size_t written = std::fwrite(data, size, count, to.file);
    to.total += written * size;
    return written * size;
}

} // namespace

int main(int argc, char** argv)
{
    const bool tuned = argc == 4 && std::strcmp(argv[1], "--tuned") == 0;
    if (argc != 3 && !tuned) {
        std::fprintf(stderr, "usage: plain_download [--tuned] URL FILE\n");
        return 2;
    }
    const char* url = argv[argc - 2];
    const char* path = argv[argc - 1];
    curl_global_init(CURL_GLOBAL_ALL);
    const auto start = std::chrono::steady_clock::now();
    Target target = {std::fopen(path, "wb"), 0};
    if (!target.file) {
        std::fprintf(stderr, "plain_download: cannot create %s\n", path);
        return 1;
    }
    static char buffer[1024 * 1024];
    if (tuned)
        std::setvbuf(target.file, buffer, _IOFBF, sizeof buffer);
    CURL* handle = curl_easy_init();
    if (tuned)
        curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &target);
    const CURLcode result = curl_easy_perform(handle);
    const bool closed = std::fclose(target.file) == 0;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    curl_easy_cleanup(handle);
    curl_global_cleanup();
    const std::chrono::duration<double> done = std::chrono::system_clock::now().time_since_epoch();
    std::printf("%.3f %lld %.6f\n", elapsed.count(), static_cast<long long>(target.total), done.count());
    return result == CURLE_OK && closed ? 0 : 1;
}
