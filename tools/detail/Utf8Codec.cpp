/*
 * Converts between UTF-8 and wide text holding whole code points. Both directions build into a
 * local string and swap it into the output only at the end, so a failing input leaves the output
 * as it was. The encoder refuses negative values, surrogates and values past U+10FFFF; the decoder
 * checks the lead byte, the bytes left, each continuation byte, and the decoded value against
 * overlong forms, surrogates and the maximum.
 */
#include "tools/detail/Utf8Codec.h"

namespace Tools {
namespace StringTools {
namespace detail {

namespace {

const unsigned long MaxCodePoint = 0x10FFFF;

bool IsSurrogate(unsigned long c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the sequence a lead byte starts, 0 for a byte that cannot lead.
std::size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only lead overlong two-byte forms, and F5 upward only values past U+10FFFF,
    // so they cannot lead.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Smallest code point each sequence length may carry; anything below is overlong.
unsigned long MinimumFor(std::size_t length)
{
    static const unsigned long minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Indexed by length 1 to 4; a length of 0 is rejected before this is reached.
    return minimum[length];
}

void AppendUtf8(unsigned long c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
        return;
    }
    if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
        return;
    }
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

} // namespace

bool EncodeUtf8(const std::wstring& in, std::string& out)
{
    std::string result;
    result.reserve(in.size());
    for (wchar_t w : in) {
        if (w < 0)
            return false;
        const unsigned long c = static_cast<unsigned long>(w);
        if (c > MaxCodePoint || IsSurrogate(c))
            return false;
        AppendUtf8(c, result);
    }
    out.swap(result);
    return true;
}

bool DecodeUtf8(const std::string& in, std::wstring& out)
{
    std::wstring result;
    result.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const unsigned char lead = static_cast<unsigned char>(in[i]);
        const std::size_t length = SequenceLength(lead);
        // Also catches a sequence cut off by the end of the input.
        if (length == 0 || in.size() - i < length)
            return false;
        // Keeps the lead's payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07 for four.
        // For C3 A9, 3 shifted left by 6 and joined with 0x29 gives 0xE9.
        unsigned long c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(in[i + k]);
            if (!IsContinuation(next))
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < MinimumFor(length) || c > MaxCodePoint || IsSurrogate(c))
            return false;
        result += static_cast<wchar_t>(c);
        i += length;
    }
    out.swap(result);
    return true;
}

} // namespace detail
} // namespace StringTools
} // namespace Tools
