/*
 * Reads, writes and deletes named string values under the current user's Run key in the registry.
 * Each public function opens the key through OpenRunKey, with read access for the check and write
 * access for changes, and keeps it in an HTL holder for the length of the call. IsAutostartEntry
 * reads the stored text with a buffer that doubles until the value fits, then compares it with the
 * expected text. A key that cannot be opened makes every function return false.
 */
#include "tools/SystemTools.h"

#include "tools/htl/Holders.h"

#include <vector>

namespace Tools {
namespace SystemTools {

namespace {

const wchar_t RunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Buffer sizes in bytes: the first query offers 2048 bytes, and each retry doubles it up to
// 0x40000000.
const DWORD FirstOffer = 2048;
const DWORD LargestOffer = 0x40000000;

HTL::RegKeyHolder OpenRunKey(REGSAM access)
{
    HKEY key = 0;
    if (OpenRegPolicy::Open(HKEY_CURRENT_USER, RunKey, access, key) != ERROR_SUCCESS)
        return HTL::RegKeyHolder();
    return HTL::RegKeyHold::Hold(key);
}

// The value's text, up to its first zero; a missing value reads as empty.
bool ReadValue(HKEY key, const std::wstring& name, std::wstring& text)
{
    std::vector<BYTE> buffer;
    LONG result = ERROR_MORE_DATA;
    DWORD size = 0;
    for (DWORD offer = FirstOffer;; offer *= 2) {
        buffer.assign(offer, 0);
        // RegQueryValueExW overwrites size with the byte count it needs or wrote, so the size is
        // reset to the offer on each round.
        size = offer;
        result = RegQueryValueExW(key, name.c_str(), 0, 0, buffer.data(), &size);
        // When the largest offer is still too small, result stays ERROR_MORE_DATA and the check
        // below returns false.
        if (result != ERROR_MORE_DATA || offer >= LargestOffer)
            break;
    }
    // A missing value counts as empty text, so IsAutostartEntry with empty text matches a value
    // that does not exist.
    if (result == ERROR_FILE_NOT_FOUND) {
        text.clear();
        return true;
    }
    if (result != ERROR_SUCCESS)
        return false;
    // size is in bytes; halving it gives the wchar_t count. The text is cut at the first zero, or
    // kept whole when it has none.
    const std::wstring raw(reinterpret_cast<const wchar_t*>(buffer.data()), size / sizeof(wchar_t));
    text = raw.substr(0, raw.find(L'\0'));
    return true;
}

} // namespace

bool IsAutostartEntry(const std::wstring& name, const std::wstring& text)
{
    const HTL::RegKeyHolder key = OpenRunKey(KEY_READ);
    if (!key)
        return false;
    std::wstring value;
    return ReadValue(HTL::RegKeyHold::Get(key), name, value) && value == text;
}

bool SetAutostartEntry(const std::wstring& name, const std::wstring& text)
{
    const HTL::RegKeyHolder key = OpenRunKey(KEY_WRITE);
    if (!key)
        return false;
    // The count includes the terminating zero; for example, "ab" is stored as 6 bytes.
    const DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(HTL::RegKeyHold::Get(key), name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()), size) == ERROR_SUCCESS;
}

bool RemoveAutostartEntry(const std::wstring& name)
{
    const HTL::RegKeyHolder key = OpenRunKey(KEY_WRITE);
    if (!key)
        return false;
    return RegDeleteValueW(HTL::RegKeyHold::Get(key), name.c_str()) == ERROR_SUCCESS;
}

} // namespace SystemTools
} // namespace Tools
