// trust-test-root ROOT.pem: makes the certificate a trusted root for the current user of the wine
// prefix the program runs in (never the host's), then checks that the system's chain engine
// trusts it. Under wine the user's registry-backed root store is the writable part of the roots
// the chain engine reads. Exit status 0 when the root is trusted.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string NativePath(const std::string& path)
{
    return !path.empty() && path[0] == '/' ? "Z:" + path : path;
}

std::vector<BYTE> ReadDer(const std::string& path)
{
    std::ifstream in(NativePath(path), std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DWORD size = 0;
    if (pem.empty() || !CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                                             CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
        return {};
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                              der.data(), &size, nullptr, nullptr))
        return {};
    der.resize(size);
    return der;
}

bool AddToUserRoots(const std::vector<BYTE>& der)
{
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!store)
        return false;
    const BOOL added =
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                         CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    return added;
}

// A chain built for the root alone ends in a trusted root.
bool IsTrusted(const std::vector<BYTE>& der)
{
    PCCERT_CONTEXT root =
        CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
    if (!root)
        return false;
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof(para);
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    const bool built = CertGetCertificateChain(nullptr, root, nullptr, nullptr, &para, 0, nullptr, &chain);
    const bool trusted = built && !(chain->TrustStatus.dwErrorStatus & CERT_TRUST_IS_UNTRUSTED_ROOT);
    if (built)
        CertFreeCertificateChain(chain);
    CertFreeCertificateContext(root);
    return trusted;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: trust-test-root ROOT.pem\n");
        return 2;
    }
    const std::vector<BYTE> der = ReadDer(argv[1]);
    if (der.empty()) {
        std::fprintf(stderr, "no PEM certificate in %s\n", argv[1]);
        return 1;
    }
    if (!AddToUserRoots(der)) {
        std::fprintf(stderr, "cannot add the root to the user's root store (error %lu)\n", GetLastError());
        return 1;
    }
    if (!IsTrusted(der)) {
        std::fprintf(stderr, "the root was added but the chain engine does not trust it\n");
        return 1;
    }
    std::printf("trusted %s\n", argv[1]);
    return 0;
}
