/*
 * Feeds bytes into a CNG hash object and reads the digest out. Open and Close acquire and release
 * the provider and hash handles, and Reset is a Close followed by an Open.
 */
#include "plugin/files/ContentHash.h"

namespace corvane {

ContentHash::ContentHash(const wchar_t* algorithm)
    : algorithm(algorithm), provider(nullptr), hash(nullptr), failed(false)
{
    Open();
}

ContentHash::~ContentHash()
{
    Close();
}

void ContentHash::Add(const char* data, std::uint32_t size)
{
    // After one failed call every later byte is skipped, so Finish answers empty rather than a
    // digest of part of the data.
    if (hash && !failed)
        failed =
            !BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data)), size, 0));
}

void ContentHash::Reset()
{
    Close();
    Open();
}

std::vector<unsigned char> ContentHash::Finish(std::size_t length)
{
    std::vector<unsigned char> digest(length);
    if (!hash || failed || digest.empty() ||
        !BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
        return std::vector<unsigned char>();
    return digest;
}

void ContentHash::Open()
{
    failed = false;
    // An empty name leaves both handles null: Add does nothing and Finish answers empty.
    if (!*algorithm)
        return;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, algorithm, nullptr, 0)))
        provider = nullptr;
    // Without an object buffer the system keeps the hash's state itself.
    if (!provider || !BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0)))
        hash = nullptr;
    failed = !hash;
}

void ContentHash::Close()
{
    if (hash)
        BCryptDestroyHash(hash);
    if (provider)
        BCryptCloseAlgorithmProvider(provider, 0);
    hash = nullptr;
    provider = nullptr;
}

} // namespace corvane
