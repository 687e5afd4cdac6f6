#include "plugin/files/ContentHash.h"

namespace corvane {

namespace {

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

} // namespace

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
    if (hash && !failed)
        failed = !BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data)), size, 0));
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

bool ReadHexDigest(const std::wstring& text, std::size_t length, std::vector<unsigned char>& bytes)
{
    if (text.size() != length * 2)
        return false;
    std::vector<unsigned char> read(length);
    for (std::size_t i = 0; i < length; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        read[i] = static_cast<unsigned char>(high * 16 + low);
    }
    bytes.swap(read);
    return true;
}

} // namespace corvane
