/*
 * Computes a digest of a byte stream with the Windows CNG API, and reads digests written as hex
 * text. A ContentHash opens its provider and hash object at construction; Add feeds in data,
 * Finish produces the digest, and Reset discards the state by closing and reopening. Any failure
 * along the way makes Finish return an empty vector.
 */
#include "plugin/ContentHash.h"

#include "plugin/Text.h"

namespace {

struct DigestKind
{
    const wchar_t* name;
    std::size_t length;
};

// These are algorithm names CNG accepts, each with its digest length in bytes; DigestLength
// matches against them without regard to case.
const DigestKind DigestKinds[] = {
    {BCRYPT_SHA256_ALGORITHM, 32},
    {BCRYPT_SHA1_ALGORITHM, 20},
    {BCRYPT_MD5_ALGORITHM, 16},
};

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

ContentHash::ContentHash(const std::wstring& algorithm)
    : algorithm(algorithm), provider(nullptr), hash(nullptr), failed(false)
{
    Open();
}

ContentHash::~ContentHash()
{
    Close();
}

void ContentHash::Add(const char* data, std::size_t size)
{
    if (!hash)
        return;
    // The system takes at most 4 GiB - 1 at a time.
    const std::size_t step = 0x40000000;
    // Data goes in as pieces of 1 GiB: 2.5 GiB takes three calls of 1, 1 and 0.5 GiB, and a failed
    // call ends the loop.
    for (std::size_t done = 0; done < size && !failed; done += step) {
        const ULONG piece = static_cast<ULONG>(size - done < step ? size - done : step);
        failed = !BCRYPT_SUCCESS(
            BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data + done)), piece, 0));
    }
}

void ContentHash::Reset()
{
    Close();
    Open();
}

std::vector<unsigned char> ContentHash::Finish()
{
    std::wstring canonical;
    // An unknown name gives a zero length and so an empty result, even if the provider opened.
    std::vector<unsigned char> digest(DigestLength(algorithm, canonical));
    if (!hash || failed || digest.empty() ||
        !BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
        return std::vector<unsigned char>();
    return digest;
}

void ContentHash::Open()
{
    failed = false;
    // With no algorithm there is no hash and failed stays false: Add then ignores data and Finish
    // returns an empty vector.
    if (algorithm.empty())
        return;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, algorithm.c_str(), nullptr, 0)))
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

std::size_t DigestLength(const std::wstring& name, std::wstring& canonical)
{
    for (const DigestKind& kind : DigestKinds)
        if (EqualsNoCase(name, kind.name)) {
            canonical = kind.name;
            return kind.length;
        }
    return 0;
}

bool ReadHexDigest(const std::wstring& text, std::size_t length, std::vector<unsigned char>& bytes)
{
    if (text.size() != length * 2)
        return false;
    std::vector<unsigned char> read;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // Two characters make one byte: "a7" gives 10 * 16 + 7 = 167.
        read.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    // The output changes only on success; after a bad length or a bad character it keeps what it
    // held.
    bytes.swap(read);
    return true;
}
