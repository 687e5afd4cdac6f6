#pragma once

#include <windows.h>

#include <bcrypt.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// A digest of bytes as they pass, computed by the system's own hash providers.
class ContentHash
{
public:
    // `algorithm` is the system's name ("SHA256", "SHA1", "MD5"); an empty one hashes nothing.
    // It must outlive the hash.
    explicit ContentHash(const wchar_t* algorithm);
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void Add(const char* data, std::uint32_t size);
    // Forgets every byte added so far.
    void Reset();
    // The digest (`length` bytes) of the bytes added since the start or the last reset; empty
    // when the system could not compute it. Ends the hash: add nothing more before a reset.
    std::vector<unsigned char> Finish(std::size_t length);

private:
    void Open();
    void Close();

    const wchar_t* const algorithm;
    BCRYPT_ALG_HANDLE provider;
    BCRYPT_HASH_HANDLE hash;
    bool failed;
};

} // namespace corvane
