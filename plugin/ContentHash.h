#pragma once

#include <windows.h>

#include <bcrypt.h>

#include <cstddef>
#include <string>
#include <vector>

// A digest of bytes as they pass, computed by the system's own hash providers.
class ContentHash
{
public:
    // `algorithm` is the system's name ("SHA256", "SHA1", "MD5"); an empty one hashes nothing.
    explicit ContentHash(const std::wstring& algorithm);
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void Add(const char* data, std::size_t size);
    // Forgets every byte added so far.
    void Reset();
    // The digest of the bytes added since the start or the last reset; empty when the system
    // could not compute it. Ends the hash: add nothing more before a reset.
    std::vector<unsigned char> Finish();

private:
    void Open();
    void Close();

    const std::wstring algorithm;
    BCRYPT_ALG_HANDLE provider;
    BCRYPT_HASH_HANDLE hash;
    bool failed;
};

// The digest length of the system's hash algorithm `name` (any case), and its canonical name;
// 0 for an algorithm a command cannot ask for.
std::size_t DigestLength(const std::wstring& name, std::wstring& canonical);

// Reads `text` as hex digits (any case) into bytes; false unless it holds exactly `length` bytes.
bool ReadHexDigest(const std::wstring& text, std::size_t length, std::vector<unsigned char>& bytes);
