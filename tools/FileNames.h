#pragma once

#include "tools/FileToolsErrors.h"

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <string>
#include <vector>

namespace Tools {
namespace FileTools {

// The longest file name this library builds.
const std::size_t MaxFileNameLength = 255;

// Not one of < > : " / \ | ? * and not a control character.
bool IsLegalFileNameChar(wchar_t c);
// Neither a space nor a dot.
bool IsLegalLastChar(wchar_t c);
// CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, ignoring case, compared with the whole name.
bool IsReservedDeviceName(const std::wstring& name);

// One problem found in a file name: the characters [position, position + count).
struct CNameError
{
    enum Kind
    {
        IllegalChar = 1,
        IllegalEnding = 2,
        ReservedName = 3
    };

    int kind;
    std::size_t position;
    std::size_t count;
};

// Null when the name has no problem of the kind.
typedef boost::shared_ptr<std::vector<CNameError>> NameErrors;

// One entry per run of characters that may not appear in a file name.
NameErrors FindIllegalChars(const std::wstring& name);
// The trailing run of spaces and dots.
NameErrors FindIllegalEnding(const std::wstring& name);
// The name without its last extension, when that is a reserved device name.
NameErrors FindReservedName(const std::wstring& name);

// prefix + root + suffix [+ "." + extension], at most 255 characters (the root is
// shortened), with every problem overwritten by the corrective character.
// Throws IllegalCorrectiveChar, TooLongFileNameDecor (decoration of 256 characters or
// more) and EmptyFileName.
std::wstring FixNameErrors(const std::wstring& root, wchar_t corrective, const std::wstring& extension,
                           const std::wstring& suffix = std::wstring(),
                           const std::wstring& prefix = std::wstring());

} // namespace FileTools
} // namespace Tools
