#include "hftp/detail/PeerCertificateCheckRules.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <memory>

namespace hftp {
namespace detail {

namespace {

// Signatures below the root: SHA-2 with RSA (PKCS #1 and PSS) or ECDSA; no MD5, no SHA-1.
const char* const StrongSignatures[] = {
    "1.2.840.113549.1.1.11", "1.2.840.113549.1.1.12", "1.2.840.113549.1.1.13", "1.2.840.113549.1.1.10",
    "1.2.840.10045.4.3.2",   "1.2.840.10045.4.3.3",   "1.2.840.10045.4.3.4",
};
const char* const RsaKey = "1.2.840.113549.1.1.1";
const char* const EcKey = "1.2.840.10045.2.1";
const DWORD SmallestRsaKeyBits = 2048;
// The curves of EC keys of at least 256 bits, as the key's parameters encode them (a length,
// then the encoding): P-256, P-384, P-521.
const unsigned char StrongCurves[][11] = {
    {10, 0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07},
    {7, 0x06, 0x05, 0x2B, 0x81, 0x04, 0x00, 0x22},
    {7, 0x06, 0x05, 0x2B, 0x81, 0x04, 0x00, 0x23},
};
const char* const AnyExtendedKeyUsage = "2.5.29.37.0";

struct LocalRelease
{
    void operator()(void* memory) const { LocalFree(memory); }
};

typedef std::unique_ptr<void, LocalRelease> Decoded;

// Whether the certificate has an extension of that kind; `decoded` then holds it, or null when
// it cannot be read.
bool FindExtension(const CERT_CONTEXT* certificate, const char* oid, LPCSTR type, Decoded& decoded)
{
    const CERT_INFO* info = certificate->pCertInfo;
    const CERT_EXTENSION* extension = CertFindExtension(oid, info->cExtension, info->rgExtension);
    void* value = nullptr;
    DWORD size = 0;
    if (!extension)
        return false;
    if (CryptDecodeObjectEx(X509_ASN_ENCODING, type, extension->Value.pbData, extension->Value.cbData,
                            CRYPT_DECODE_ALLOC_FLAG, nullptr, &value, &size))
        decoded.reset(value);
    return true;
}

// Host names are ASCII (libcurl sends no other); a name with anything else matches nothing.
std::string LowerAscii(const wchar_t* text)
{
    std::string narrow;
    for (; text && *text; ++text) {
        if (*text > 0x7F)
            return std::string();
        const char c = static_cast<char>(*text);
        narrow += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return narrow;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The address of a host that is an IPv4 or IPv6 address; empty for a name.
std::string AddressOf(const std::string& host)
{
    char address[16];
    if (inet_pton(AF_INET, host.c_str(), address) == 1)
        return std::string(address, 4);
    if (inet_pton(AF_INET6, host.c_str(), address) == 1)
        return std::string(address, 16);
    return std::string();
}

// A wildcard only as the whole left-most label, standing for exactly one label, over at least
// two more labels: "*.example.test" names "a.example.test"; "*.test", "a*.test" and "*.*.test"
// name nothing.
bool NameMatches(const std::string& host, std::string pattern)
{
    if (EndsWith(pattern, "."))
        pattern.pop_back();
    if (pattern.empty())
        return false;
    if (pattern.compare(0, 2, "*.") != 0)
        return pattern.find('*') == std::string::npos && pattern == host;
    const std::string base = pattern.substr(1);
    const std::size_t dot = host.find('.');
    return base.find('*') == std::string::npos && base.find('.', 1) != std::string::npos && dot != 0 &&
           dot != std::string::npos && host.compare(dot, std::string::npos, base) == 0;
}

bool AddressMatches(const std::string& address, const CRYPT_DATA_BLOB& entry)
{
    return entry.cbData == address.size() && std::memcmp(entry.pbData, address.data(), address.size()) == 0;
}

// The host must be named in the subject alternative names: a common name is not enough. An
// address matches only address entries, a name only name entries.
bool NamesHost(const CERT_CONTEXT* leaf, const std::string& host, const std::string& address)
{
    Decoded decoded;
    FindExtension(leaf, szOID_SUBJECT_ALT_NAME2, X509_ALTERNATE_NAME, decoded);
    const CERT_ALT_NAME_INFO* names = static_cast<const CERT_ALT_NAME_INFO*>(decoded.get());
    if (!names)
        return false;
    for (DWORD i = 0; i < names->cAltEntry; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
        if (!address.empty() && entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS &&
            AddressMatches(address, entry.IPAddress))
            return true;
        if (address.empty() && entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME &&
            NameMatches(host, LowerAscii(entry.pwszDNSName)))
            return true;
    }
    return false;
}

bool IsStrongSignature(const CERT_CONTEXT* certificate)
{
    const char* oid = certificate->pCertInfo->SignatureAlgorithm.pszObjId;
    for (const char* strong : StrongSignatures)
        if (oid && std::strcmp(oid, strong) == 0)
            return true;
    return false;
}

// The modulus length of an RSA key; 0 when the key cannot be read.
DWORD RsaKeyBits(const CRYPT_BIT_BLOB& key)
{
    void* decoded = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, key.pbData, key.cbData,
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &size))
        return 0;
    const Decoded blob(decoded);
    if (size < sizeof(PUBLICKEYSTRUC) + sizeof(RSAPUBKEY))
        return 0;
    return reinterpret_cast<const RSAPUBKEY*>(static_cast<const char*>(decoded) + sizeof(PUBLICKEYSTRUC))
        ->bitlen;
}

bool IsStrongKey(const CERT_CONTEXT* certificate)
{
    const CERT_PUBLIC_KEY_INFO& key = certificate->pCertInfo->SubjectPublicKeyInfo;
    const char* oid = key.Algorithm.pszObjId;
    if (oid && std::strcmp(oid, RsaKey) == 0)
        return RsaKeyBits(key.PublicKey) >= SmallestRsaKeyBits;
    if (!oid || std::strcmp(oid, EcKey) != 0)
        return false;
    const CRYPT_OBJID_BLOB& curve = key.Algorithm.Parameters;
    for (const unsigned char* strong : StrongCurves)
        if (curve.cbData == strong[0] && std::memcmp(curve.pbData, strong + 1, strong[0]) == 0)
            return true;
    return false;
}

// A certificate that limits its extended key usage must allow server authentication.
bool AllowsServerUse(const CERT_CONTEXT* certificate)
{
    Decoded decoded;
    if (!FindExtension(certificate, szOID_ENHANCED_KEY_USAGE, X509_ENHANCED_KEY_USAGE, decoded))
        return true;
    const CERT_ENHKEY_USAGE* usage = static_cast<const CERT_ENHKEY_USAGE*>(decoded.get());
    if (!usage)
        return false;
    for (DWORD i = 0; i < usage->cUsageIdentifier; ++i) {
        const char* oid = usage->rgpszUsageIdentifier[i];
        if (std::strcmp(oid, szOID_PKIX_KP_SERVER_AUTH) == 0 || std::strcmp(oid, AnyExtendedKeyUsage) == 0)
            return true;
    }
    return false;
}

// A name lies in a subtree when it is the subtree's name or below it; a subtree written with a
// leading dot holds only the names below it.
bool InNameSubtree(const std::string& host, const std::string& subtree)
{
    if (subtree.empty())
        return true;
    if (subtree[0] == '.')
        return EndsWith(host, subtree);
    return host == subtree || EndsWith(host, "." + subtree);
}

// An address subtree is an address followed by its mask.
bool InAddressSubtree(const std::string& address, const CRYPT_DATA_BLOB& subtree)
{
    if (subtree.cbData != 2 * address.size())
        return false;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const unsigned char mask = subtree.pbData[address.size() + i];
        if ((static_cast<unsigned char>(address[i]) & mask) != (subtree.pbData[i] & mask))
            return false;
    }
    return true;
}

// Whether a subtree is of the host's kind: a name, or an address of its family.
bool OfKind(const CERT_ALT_NAME_ENTRY& base, const std::string& address)
{
    if (address.empty())
        return base.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME;
    return base.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && base.IPAddress.cbData == 2 * address.size();
}

bool InSubtree(const CERT_ALT_NAME_ENTRY& base, const std::string& host, const std::string& address)
{
    if (address.empty())
        return InNameSubtree(host, LowerAscii(base.pwszDNSName));
    return InAddressSubtree(address, base.IPAddress);
}

// The host lies in one of the permitted subtrees of its kind, if there are any, and in none of
// the excluded ones.
bool ConstraintsAdmit(const CERT_CONTEXT* authority, const std::string& host, const std::string& address)
{
    Decoded decoded;
    if (!FindExtension(authority, szOID_NAME_CONSTRAINTS, X509_NAME_CONSTRAINTS, decoded))
        return true;
    const CERT_NAME_CONSTRAINTS_INFO* constraints =
        static_cast<const CERT_NAME_CONSTRAINTS_INFO*>(decoded.get());
    if (!constraints)
        return false;
    bool permittedOfKind = false;
    bool permitted = false;
    for (DWORD i = 0; i < constraints->cPermittedSubtree; ++i) {
        const CERT_ALT_NAME_ENTRY& base = constraints->rgPermittedSubtree[i].Base;
        if (!OfKind(base, address))
            continue;
        permittedOfKind = true;
        permitted = permitted || InSubtree(base, host, address);
    }
    if (permittedOfKind && !permitted)
        return false;
    for (DWORD i = 0; i < constraints->cExcludedSubtree; ++i) {
        const CERT_ALT_NAME_ENTRY& base = constraints->rgExcludedSubtree[i].Base;
        if (OfKind(base, address) && InSubtree(base, host, address))
            return false;
    }
    return true;
}

} // namespace

bool PeerCertificateCheckRules::NamesHost(const CERT_CHAIN_CONTEXT* chain, const std::string& host)
{
    if (chain->cChain == 0 || chain->rgpChain[0]->cElement == 0)
        return false;
    return detail::NamesHost(chain->rgpChain[0]->rgpElement[0]->pCertContext, host, AddressOf(host));
}

bool PeerCertificateCheckRules::Admit(const CERT_CHAIN_CONTEXT* chain, const std::string& host)
{
    if (!NamesHost(chain, host))
        return false;
    const CERT_SIMPLE_CHAIN& path = *chain->rgpChain[0];
    const std::string address = AddressOf(host);
    for (DWORD i = 0; i < path.cElement; ++i) {
        const CERT_CONTEXT* certificate = path.rgpElement[i]->pCertContext;
        // The last one is the trusted root, whose own signature and key the system vouches for.
        const bool root = i + 1 == path.cElement;
        if (!root && (!IsStrongSignature(certificate) || !IsStrongKey(certificate)))
            return false;
        if (!AllowsServerUse(certificate))
            return false;
        if (i > 0 && !ConstraintsAdmit(certificate, host, address))
            return false;
    }
    return true;
}

} // namespace detail
} // namespace hftp
