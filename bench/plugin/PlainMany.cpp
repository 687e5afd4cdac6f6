// plain_many N LIST DIR: the reference for many small files, each URL of the file LIST (one a line)
// fetched by libcurl to DIR\I.bin (I from 0) through stdio. N = 1: one after the other on one easy
// handle, so the connection is kept alive between them; N > 1: a multi handle with at most N
// transfers at once. Prints the seconds taken and the bytes received; fails when a transfer or a
// write failed.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One per URL. It holds that transfer's file and the bytes written to it, and main adds up the
// totals.
struct Target
{
    std::FILE* file = nullptr;
    curl_off_t total = 0;
};

// Returns only what fwrite wrote. By libcurl's rules, returning less than size*count makes the
// transfer fail, so a write error fails the transfer.
size_t Write(char* data, size_t size, size_t count, void* target)
{
    Target& to = *static_cast<Target*>(target);
    const size_t written = std::fwrite(data, size, count, to.file);
    to.total += written * size;
    return written * size;
}

bool Open(Target& target, const std::string& directory, std::size_t index)
{
    // The file for URL number index is DIR\index.bin, for example DIR\0.bin for the first URL.
    target.file = std::fopen((directory + "\\" + std::to_string(index) + ".bin").c_str(), "wb");
    return target.file != nullptr;
}

void Aim(CURL* easy, const std::string& url, Target& target)
{
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &target);
}

// Reusing one easy handle for every URL lets libcurl keep the connection alive. The loop stops at
// the first failure, and each file is closed whether or not its transfer succeeded.
bool OneByOne(const std::vector<std::string>& urls, const std::string& directory,
              std::vector<Target>& targets)
{
    CURL* easy = curl_easy_init();
    bool ok = true;
    for (std::size_t i = 0; i < urls.size() && ok; ++i) {
        ok = Open(targets[i], directory, i);
        if (!ok)
            break;
        Aim(easy, urls[i], targets[i]);
        ok = curl_easy_perform(easy) == CURLE_OK;
        ok = std::fclose(targets[i].file) == 0 && ok;
    }
    curl_easy_cleanup(easy);
    return ok;
}

// Keeps at most the given number of handles in the multi handle. CURLOPT_PRIVATE stores each
// Target pointer so a finished handle can find its file.
bool SideBySide(const std::vector<std::string>& urls, const std::string& directory, long most,
                std::vector<Target>& targets)
{
    CURLM* multi = curl_multi_init();
    std::size_t next = 0, running = 0;
    bool ok = true;
    while (ok && (next < urls.size() || running > 0)) {
        // Tops the running transfers back up to most. For example, with most = 4 and one transfer
        // just done, one new URL is added.
        while (ok && next < urls.size() && running < static_cast<std::size_t>(most)) {
            ok = Open(targets[next], directory, next);
            CURL* easy = curl_easy_init();
            Aim(easy, urls[next], targets[next]);
            curl_easy_setopt(easy, CURLOPT_PRIVATE, static_cast<void*>(&targets[next]));
            curl_multi_add_handle(multi, easy);
            ++next;
            ++running;
        }
        int still = 0;
        curl_multi_perform(multi, &still);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            void* target = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &target);
            // The flag stays false once any transfer or close has failed, and the loops stop
            // adding transfers.
            ok = ok && message->data.result == CURLE_OK;
            ok = std::fclose(static_cast<Target*>(target)->file) == 0 && ok;
            curl_multi_remove_handle(multi, message->easy_handle);
            curl_easy_cleanup(message->easy_handle);
            --running;
        }
        // Waits up to 1000 ms for activity, and only while libcurl reports transfers still
        // running.
        if (still > 0)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    curl_multi_cleanup(multi);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // N must be a number of at least 1. N = 1 chooses the one-by-one path below.
    if (argc != 4 || std::atol(argv[1]) < 1) {
        std::fprintf(stderr, "usage: plain_many N LIST DIR\n");
        return 2;
    }
    std::vector<std::string> urls;
    std::ifstream list(argv[2]);
    for (std::string line; std::getline(list, line);)
        if (!line.empty())
            urls.push_back(line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
    std::vector<Target> targets(urls.size());
    curl_global_init(CURL_GLOBAL_ALL);
    const auto start = std::chrono::steady_clock::now();
    const long most = std::atol(argv[1]);
    // The timing covers only the transfers and the writes, not reading the list.
    const bool ok = most == 1 ? OneByOne(urls, argv[3], targets) : SideBySide(urls, argv[3], most, targets);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    curl_global_cleanup();
    curl_off_t total = 0;
    for (const Target& target : targets)
        total += target.total;
    std::printf("%.3f %lld\n", elapsed.count(), static_cast<long long>(total));
    return ok ? 0 : 1;
}
