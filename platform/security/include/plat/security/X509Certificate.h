#pragma once

// An X.509 certificate: RAII over OpenSSL's X509. Copies share the one immutable certificate.
// Safe to use from any thread at once.

#include <openssl/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::security {

class X509Certificate {
public:
    // Throws ArgumentException when the bytes are not one DER-encoded certificate (trailing
    // bytes included).
    [[nodiscard]] static X509Certificate FromDer(std::span<const std::uint8_t> der);
    // The first certificate of PEM text. Throws ArgumentException when there is none.
    [[nodiscard]] static X509Certificate FromPem(std::string_view pem);
    // PEM when the bytes hold a "-----BEGIN CERTIFICATE-----" block, else DER.
    [[nodiscard]] static X509Certificate FromBytes(std::span<const std::uint8_t> bytes);
    // Shares an OpenSSL certificate (its reference count is raised). Throws
    // ArgumentNullException for null.
    [[nodiscard]] static X509Certificate FromNative(X509* certificate);

    [[nodiscard]] std::vector<std::uint8_t> ToDer() const;
    // SHA-1 over the DER encoding, upper-case hexadecimal.
    [[nodiscard]] std::string Thumbprint() const;
    // The subject public key: the contents of the SubjectPublicKeyInfo's BIT STRING (for
    // RSA, the PKCS #1 RSAPublicKey), not the whole SubjectPublicKeyInfo.
    [[nodiscard]] std::vector<std::uint8_t> PublicKey() const;
    // Distinguished names, RFC 2253 style ("CN=leaf,O=Example").
    [[nodiscard]] std::string Subject() const;
    [[nodiscard]] std::string Issuer() const;

    // The OpenSSL object, owned by this certificate; valid while any copy lives.
    [[nodiscard]] X509* Native() const noexcept { return certificate_.get(); }

    friend bool operator==(const X509Certificate& a, const X509Certificate& b);

private:
    explicit X509Certificate(std::shared_ptr<X509> certificate)
        : certificate_(std::move(certificate)) {}
    std::shared_ptr<X509> certificate_;
};

// Upper-case hexadecimal of bytes.
[[nodiscard]] std::string ToHex(std::span<const std::uint8_t> bytes);

}  // namespace plat::security
