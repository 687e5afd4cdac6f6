/*
 * Finds the problems in a file name and repairs them. Each Find function returns a list of
 * CNameError runs that is allocated only on the first problem, so a clean name gives null.
 * Overwrite replaces each run with the same number of corrective characters, which keeps the
 * name's length and every other recorded position unchanged. FixNameErrors checks the corrective
 * character and the lengths, builds prefix + root + suffix [+ "." + extension], and shortens the
 * root to fit 255 characters. It then runs the three checks in order, each one on the result of
 * the one before.
 */
#include "tools/FileNames.h"

#include "tools/FilePaths.h"
#include "tools/StringTools.h"

#include <boost/make_shared.hpp>
#include <cwchar>

namespace Tools {
namespace FileTools {

namespace {

const wchar_t ForbiddenChars[] = L"<>:\"/\\|?*";

void Add(NameErrors& errors, int kind, std::size_t position, std::size_t count)
{
    // The list is created lazily, so callers test the pointer before walking it, as Overwrite
    // does.
    if (!errors)
        errors = boost::make_shared<std::vector<CNameError>>();
    const CNameError error = {kind, position, count};
    errors->push_back(error);
}

void Overwrite(std::wstring& name, const NameErrors& errors, wchar_t corrective)
{
    if (!errors)
        return;
    for (const CNameError& error : *errors)
        name.replace(error.position, error.count, error.count, corrective);
}

std::wstring Build(const std::wstring& prefix, const std::wstring& root, const std::wstring& suffix,
                   const std::wstring& extension)
{
    std::wstring name = prefix + root + suffix;
    if (!extension.empty())
        name += L"." + extension;
    return name;
}

template <typename E>
const E& WithParts(const E& error, const std::wstring& prefix, const std::wstring& root,
                   const std::wstring& suffix, const std::wstring& extension)
{
    return error << ErrorInfo::FileNamePrefixInfo(prefix) << ErrorInfo::FileNameRootInfo(root)
                 << ErrorInfo::FileNameSuffixInfo(suffix) << ErrorInfo::FileNameExtInfo(extension);
}

} // namespace

bool IsLegalFileNameChar(wchar_t c)
{
    // Codes 0 to 31 are rejected; any other code that is not in ForbiddenChars passes.
    return c > 31 && !std::wcschr(ForbiddenChars, c);
}

bool IsLegalLastChar(wchar_t c)
{
    return c != L' ' && c != L'.';
}

bool IsReservedDeviceName(const std::wstring& name)
{
    static const wchar_t* const reserved[] = {
        L"CON",  L"PRN",  L"AUX",  L"NUL",  L"COM1", L"COM2", L"COM3", L"COM4", L"COM5", L"COM6", L"COM7",
        L"COM8", L"COM9", L"LPT1", L"LPT2", L"LPT3", L"LPT4", L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9"};
    for (const wchar_t* candidate : reserved) {
        // The whole string is compared, so "CON.txt" does not match here; FindReservedName strips
        // the extension first.
        if (StringTools::EqualsNoCase(name, candidate))
            return true;
    }
    return false;
}

NameErrors FindIllegalChars(const std::wstring& name)
{
    NameErrors errors;
    std::size_t i = 0;
    // Each maximal run of illegal characters gives one entry: "a<>b?" gives (1, 2) and (4, 1).
    while (i < name.size()) {
        if (IsLegalFileNameChar(name[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < name.size() && !IsLegalFileNameChar(name[i]))
            ++i;
        Add(errors, CNameError::IllegalChar, start, i - start);
    }
    return errors;
}

NameErrors FindIllegalEnding(const std::wstring& name)
{
    NameErrors errors;
    std::size_t start = name.size();
    // Walks back over trailing spaces and dots: "name. ." gives position 4 with count 3, and "..."
    // gives position 0 with count 3.
    while (start > 0 && !IsLegalLastChar(name[start - 1]))
        --start;
    if (start < name.size())
        Add(errors, CNameError::IllegalEnding, start, name.size() - start);
    return errors;
}

NameErrors FindReservedName(const std::wstring& name)
{
    NameErrors errors;
    // Only the last extension is removed: "con.txt" yields "con", which matches, while "con.a.b"
    // yields "con.a", which does not.
    const std::wstring stem = GetFileNameWithoutExt(name);
    if (IsReservedDeviceName(stem))
        Add(errors, CNameError::ReservedName, 0, stem.size());
    return errors;
}

std::wstring FixNameErrors(const std::wstring& root, wchar_t corrective, const std::wstring& extension,
                           const std::wstring& suffix, const std::wstring& prefix)
{
    // The corrective character must be legal anywhere, including at the end, so that overwriting
    // cannot create a new problem.
    if (!IsLegalFileNameChar(corrective) || !IsLegalLastChar(corrective)) {
        TOOLS_THROW_EXCEPTION(
            WithParts(IllegalCorrectiveChar() << ErrorInfo::IllegalFileNameCharInfo(corrective), prefix, root,
                      suffix, extension),
            "FileTools");
    }
    // The dot counts only when there is an extension: prefix "a", suffix "_1" and extension "txt"
    // give 1 + 2 + 4 = 7.
    const std::size_t decoration =
        prefix.size() + suffix.size() + (extension.empty() ? 0 : extension.size() + 1);
    // A decoration of exactly 255 is accepted and leaves no room for the root.
    if (decoration > MaxFileNameLength)
        TOOLS_THROW_EXCEPTION(WithParts(TooLongFileNameDecor(), prefix, root, suffix, extension),
                              "FileTools");
    if (root.size() + decoration == 0)
        TOOLS_THROW_EXCEPTION(EmptyFileName(), "FileTools");

    std::wstring name = Build(prefix, root, suffix, extension);
    // A root of 300 with a decoration of 7 gives 307; cutting 52 from the root leaves 255. Because
    // the decoration is at most 255, the cut never exceeds the root's length.
    if (name.size() > MaxFileNameLength)
        name =
            Build(prefix, root.substr(0, root.size() - (name.size() - MaxFileNameLength)), suffix, extension);
    // Order matters: with '_' as the corrective, "con." first becomes "con_" at the ending step
    // and is then no longer reserved, while "CON.txt" becomes "___.txt".
    Overwrite(name, FindIllegalChars(name), corrective);
    Overwrite(name, FindIllegalEnding(name), corrective);
    Overwrite(name, FindReservedName(name), corrective);
    return name;
}

} // namespace FileTools
} // namespace Tools
