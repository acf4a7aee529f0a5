#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "plat/security/X509Certificate.h"

namespace Brindlewave::Certification {

class SignedDataVerifier {
public:
    SignedDataVerifier() = delete;

    static constexpr const char* kInvalidSignature = "Data signature is invalid.";
    static constexpr const char* kUntrustedCertificate = "Failed to verify certificate";

    // Returns when `signature` is an RSA PKCS #1 v1.5 SHA-256 signature of `data` by `cert`'s
    // key, and `cert` is the trusted one: its public key (the subject key's BIT STRING
    // contents) is `trustedPubKey` and its SHA-1 thumbprint is `trustedThumb`, both
    // hexadecimal in either case. Throws plat::Exception with kInvalidSignature when the
    // signature does not verify or the key is not RSA, with kUntrustedCertificate when the
    // certificate is not the trusted one. The signature is checked first.
    static void VerifySignedData(std::span<const std::uint8_t> data,
                                 std::span<const std::uint8_t> signature,
                                 const plat::security::X509Certificate& cert,
                                 std::string_view trustedPubKey, std::string_view trustedThumb);
};

}  // namespace Brindlewave::Certification
