#include "plugin/proxy/ProxyList.h"

#include <windows.h>

namespace corvane {

namespace {

const wchar_t* const SchemeEnd = L"://";

std::wstring Lower(std::wstring text)
{
    // An empty string is skipped, since &text[0] would point at no characters.
    if (!text.empty())
        CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// The next item of a list from `at` on, skipping separators; false at the end of the list.
bool NextItem(const std::wstring& list, const wchar_t* separators, std::size_t& at, std::wstring& item)
{
    // Once `at` is npos the search returns npos too, which ends the caller's loop.
    const std::size_t start = list.find_first_not_of(separators, at);
    if (start == std::wstring::npos)
        return false;
    at = list.find_first_of(separators, start);
    item = list.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start);
    return true;
}

// The text after "scheme://", or all of it.
std::wstring AfterScheme(const std::wstring& address)
{
    const std::size_t end = address.find(SchemeEnd);
    return end == std::wstring::npos ? address : address.substr(end + 3);
}

// `text` matched by `pattern`, in which * stands for any text.
bool Matches(const wchar_t* pattern, const wchar_t* text)
{
    // On a mismatch after a star, the match retries with the star taking one more character.
    // Pattern "*.b" against "a.b": '.' fails on 'a', the retry starts at ".b", and that matches.
    const wchar_t* star = nullptr;
    const wchar_t* resume = nullptr;
    while (*text) {
        if (*pattern == L'*') {
            star = pattern++;
            resume = text;
        } else if (*pattern == *text) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match empty text.
    while (*pattern == L'*')
        ++pattern;
    return !*pattern;
}

bool BypassedBy(const std::wstring& entry, const std::wstring& host)
{
    if (entry == L"<local>")
        return host.find(L'.') == std::wstring::npos && host.find(L':') == std::wstring::npos;
    return Matches(AfterScheme(entry).c_str(), host.c_str());
}

} // namespace

std::wstring AddressScheme(const std::wstring& address)
{
    const std::size_t end = address.find(SchemeEnd);
    return end == std::wstring::npos ? L"http" : Lower(address.substr(0, end));
}

std::wstring AddressHost(const std::wstring& address)
{
    std::wstring authority = AfterScheme(address);
    // The authority ends at the first path, query or fragment character.
    authority = authority.substr(0, authority.find_first_of(L"/?#"));
    // The last '@' is taken, so one inside the user part is removed along with it.
    const std::size_t at = authority.rfind(L'@');
    if (at != std::wstring::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == L'[')
        return authority.substr(1, authority.find(L']') - 1);
    // "host:8080" gives "host".
    return authority.substr(0, authority.find(L':'));
}

std::wstring PickProxy(const std::wstring& list, const std::wstring& scheme)
{
    std::wstring own, every, socks, entry;
    for (std::size_t at = 0; NextItem(list, L"; \t\r\n", at, entry);) {
        // "https=proxy:8080" gives the name "https" and the proxy "proxy:8080"; an entry without
        // '=' has an empty name and applies to every scheme.
        const std::size_t equals = entry.find(L'=');
        const std::wstring name =
            equals == std::wstring::npos ? std::wstring() : Lower(entry.substr(0, equals));
        const std::wstring proxy = AfterScheme(entry.substr(equals == std::wstring::npos ? 0 : equals + 1));
        if (proxy.empty())
            continue;
        // Only the first entry of each kind is kept; later duplicates are ignored.
        if (name == scheme && own.empty())
            own = L"http://" + proxy;
        else if (name.empty() && every.empty())
            every = L"http://" + proxy;
        else if (name == L"socks" && socks.empty())
            socks = L"socks4a://" + proxy;
    }
    if (!own.empty())
        return own;
    // A SOCKS entry is used only when neither of the other kinds is present.
    return every.empty() ? socks : every;
}

bool Bypasses(const std::wstring& list, const std::wstring& host)
{
    // Both sides are lowered so that comparisons ignore case.
    const std::wstring name = Lower(host);
    const std::wstring entries = Lower(list);
    std::wstring entry;
    for (std::size_t at = 0; NextItem(entries, L";, \t\r\n", at, entry);)
        if (BypassedBy(entry, name))
            return true;
    return false;
}

} // namespace corvane
