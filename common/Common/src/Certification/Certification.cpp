/*
 * Loads certificates from packaged files, rebuilds them from their DER form, and checks signed
 * data against a certificate and two expected identity strings. The check succeeds by returning
 * and fails by throwing. It stops at the first step that fails: the RSA signature over the data,
 * then the certificate's public key, then its thumbprint.
 */
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "Common/Certification/CertificateConverter.h"
#include "Common/Certification/CertificateImporter.h"
#include "Common/Certification/SignedDataVerifier.h"
#include "plat/Exception.h"
#include "plat/appmodel/PackagedFiles.h"

namespace Brindlewave::Certification {
namespace {

using plat::security::X509Certificate;

// Folds ASCII a-z only, whatever the locale: 'a' (97) becomes 'A' (65), so "3f" equals "3F".
// Strings of different lengths are unequal, so a separator or space in an expected value makes the
// match fail.
[[nodiscard]] bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        auto fold = [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        };
        if (fold(a[k]) != fold(b[k])) {
            return false;
        }
    }
    return true;
}

[[nodiscard]] bool SignatureVerifies(std::span<const std::uint8_t> data,
                                     std::span<const std::uint8_t> signature,
                                     const X509Certificate& cert) {
    // Borrowed from `cert`, so it is not freed here. A key of another kind counts as a failed
    // signature, since the padding set below is for RSA.
    EVP_PKEY* key = X509_get0_pubkey(cert.Native());
    if (key == nullptr || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    EVP_PKEY_CTX* keyContext = nullptr;  // owned by `context`
    // The padding can be set only after the init call, which fills in keyContext; the order of the
    // || operands ensures that.
    if (!context ||
        EVP_DigestVerifyInit(context.get(), &keyContext, EVP_sha256(), nullptr, key) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) <= 0) {
        return false;
    }
    // OpenSSL returns 1 for a match, and 0 or a negative value for a mismatch or an error, hence
    // the comparison with 1.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), data.data(),
                            data.size()) == 1;
}

}  // namespace

X509Certificate CertificateImporter::ImportCertFromPath(std::string_view path) {
    return X509Certificate::FromBytes(plat::appmodel::PackagedFiles::ReadAll(path));
}

X509Certificate CertificateConverter::ConvertCertificate(const X509Certificate& cert) {
    return X509Certificate::FromDer(cert.ToDer());
}

void SignedDataVerifier::VerifySignedData(std::span<const std::uint8_t> data,
                                          std::span<const std::uint8_t> signature,
                                          const X509Certificate& cert,
                                          std::string_view trustedPubKey,
                                          std::string_view trustedThumb) {
    if (!SignatureVerifies(data, signature, cert)) {
        throw plat::Exception(kInvalidSignature);
    }
    if (!EqualsIgnoringCase(plat::security::ToHex(cert.PublicKey()), trustedPubKey)) {
        throw plat::Exception(kUntrustedCertificate);
    }
    if (!EqualsIgnoringCase(cert.Thumbprint(), trustedThumb)) {
        throw plat::Exception(kUntrustedCertificate);
    }
}

}  // namespace Brindlewave::Certification
