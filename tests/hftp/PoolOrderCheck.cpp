// Linked into the programs that drive pooled transfers, with libcurl's handle functions
// wrapped at link time: an easy handle must leave its multi handle before it is cleaned up,
// and must not be handed to a multi handle once it is gone (libcurl would read freed memory,
// which the sanitizers do not see inside libcurl). Either fails the test that runs, whichever
// path of the pool (release, release deferred past a step, teardown) it took.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>

namespace {

std::mutex mutex;
// Each easy handle added, with the multi handle it is in.
std::map<CURL*, CURLM*> added;
std::set<CURL*> cleanedUp;

bool IsCleanedUp(CURL* easy)
{
    std::lock_guard<std::mutex> lock(mutex);
    return cleanedUp.count(easy) != 0;
}

} // namespace

extern "C" CURL* __real_curl_easy_init();
extern "C" void __real_curl_easy_cleanup(CURL* easy);
extern "C" CURLMcode __real_curl_multi_add_handle(CURLM* multi, CURL* easy);
extern "C" CURLMcode __real_curl_multi_remove_handle(CURLM* multi, CURL* easy);
extern "C" CURLMcode __real_curl_multi_cleanup(CURLM* multi);

// A handle at an address that was cleaned up before is a new one.
extern "C" CURL* __wrap_curl_easy_init()
{
    CURL* const easy = __real_curl_easy_init();
    std::lock_guard<std::mutex> lock(mutex);
    cleanedUp.erase(easy);
    return easy;
}

extern "C" void __wrap_curl_easy_cleanup(CURL* easy)
{
    bool inMulti = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        inMulti = added.erase(easy) != 0;
        cleanedUp.insert(easy);
    }
    if (inMulti)
        ADD_FAILURE() << "an easy handle was cleaned up while still in its multi handle";
    __real_curl_easy_cleanup(easy);
}

extern "C" CURLMcode __wrap_curl_multi_add_handle(CURLM* multi, CURL* easy)
{
    if (IsCleanedUp(easy)) {
        ADD_FAILURE() << "an easy handle was added to a multi handle after its cleanup";
        return CURLM_BAD_EASY_HANDLE;
    }
    const CURLMcode result = __real_curl_multi_add_handle(multi, easy);
    if (result == CURLM_OK) {
        std::lock_guard<std::mutex> lock(mutex);
        added[easy] = multi;
    }
    return result;
}

extern "C" CURLMcode __wrap_curl_multi_remove_handle(CURLM* multi, CURL* easy)
{
    if (IsCleanedUp(easy)) {
        ADD_FAILURE() << "an easy handle was removed from its multi handle after its cleanup";
        return CURLM_BAD_EASY_HANDLE;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        added.erase(easy);
    }
    return __real_curl_multi_remove_handle(multi, easy);
}

// libcurl lets go of the handles still in a multi handle it cleans up.
extern "C" CURLMcode __wrap_curl_multi_cleanup(CURLM* multi)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (std::map<CURL*, CURLM*>::iterator i = added.begin(); i != added.end();)
            i = i->second == multi ? added.erase(i) : std::next(i);
    }
    return __real_curl_multi_cleanup(multi);
}
