/*
 * Parses a hex digest text of a known byte length.
 */
#include "plugin/files/HexDigest.h"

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

bool ReadHexDigest(const std::wstring& text, std::size_t length, std::vector<unsigned char>& bytes)
{
    // Two digits per byte: a 32-byte digest needs exactly 64 characters.
    if (text.size() != length * 2)
        return false;
    std::vector<unsigned char> read(length);
    for (std::size_t i = 0; i < length; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // E.g. "aF" gives 10 * 16 + 15 = 175.
        read[i] = static_cast<unsigned char>(high * 16 + low);
    }
    // Filled only on success; on failure `bytes` keeps its old content.
    bytes.swap(read);
    return true;
}

} // namespace corvane
