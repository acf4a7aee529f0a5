#pragma once

// P-256 keys of the Web Push receiver and sender, over OpenSSL.
//
// Every parse keeps OpenSSL's checks: a public point must lie on the curve, a private key
// must be a P-256 key. Failures throw CryptographicException. Safe from any thread.

#include <openssl/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace AlternatePushChannel::Library {

struct EvpPkeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept;
};
using EcKey = std::unique_ptr<EVP_PKEY, EvpPkeyDeleter>;

class ECKeyHelper {
public:
    ECKeyHelper() = delete;

    // Length of an uncompressed P-256 point (0x04, X, Y).
    static constexpr std::size_t kUncompressedPointLength = 65;

    // The public key whose uncompressed point is `data`, read back from a SubjectPublicKeyInfo
    // (id-ecPublicKey, prime256v1) that wraps it. Throws plat::ArgumentNullException ("data")
    // for a span that refers to no bytes.
    [[nodiscard]] static EcKey GetPublicKey(std::span<const std::uint8_t> data);

    // The private key in a DER PKCS#8 PrivateKeyInfo.
    [[nodiscard]] static EcKey GetPrivateKey(std::span<const std::uint8_t> pkcs8Der);

    // A fresh P-256 key pair from OpenSSL's default random generator.
    [[nodiscard]] static EcKey GenerateKey();

    // The uncompressed point: the bit string of the key's SubjectPublicKeyInfo.
    [[nodiscard]] static std::vector<std::uint8_t> PublicPoint(const EVP_PKEY& key);

    // The private key as DER PKCS#8 PrivateKeyInfo. The caller owns the secret bytes.
    [[nodiscard]] static std::vector<std::uint8_t> PrivateKeyPkcs8(const EVP_PKEY& key);

    // ECDH: the X coordinate of the agreed point, 32 bytes big-endian. The peer key is
    // validated before use.
    [[nodiscard]] static std::vector<std::uint8_t> SharedSecret(const EVP_PKEY& privateKey,
                                                                const EVP_PKEY& peerPublicKey);
};

}  // namespace AlternatePushChannel::Library
