/*
 * Converts P-256 keys between byte forms and OpenSSL key objects, and agrees ECDH secrets with
 * them. A public key arrives as a bare curve point and is wrapped in a SubjectPublicKeyInfo so
 * that OpenSSL's decoder can parse it; private keys travel as PKCS#8 DER. Both readers pass
 * through RequireP256 before returning, and SharedSecret combines one private and one public key.
 * Nothing is kept between calls, and failures surface as exceptions while smart pointers and
 * DerBuffer free the OpenSSL objects.
 */
#include "LinkdeckPwa/AlternatePushChannel/ECKeyHelper.h"

#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstring>

#include "AlternatePushChannel/OpenSslFailure.h"
#include "plat/Exception.h"

namespace AlternatePushChannel::Library {
namespace {

using detail::OpenSslDeleter;
using detail::PkeyContext;
using detail::ThrowOpenSslFailure;

using X509PubkeyPtr = std::unique_ptr<X509_PUBKEY, OpenSslDeleter<X509_PUBKEY, X509_PUBKEY_free>>;
using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO,
                                 OpenSslDeleter<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;

// Only P-256 keys take part in this encoding.
void RequireP256(const EVP_PKEY& key, const char* what) {
    // Room for the group name, which for P-256 is OpenSSL's "prime256v1".
    char group[32] = {};
    if (!EVP_PKEY_is_a(&key, "EC") ||
        EVP_PKEY_get_utf8_string_param(&key, "group", group, sizeof group, nullptr) != 1 ||
        std::strcmp(group, SN_X9_62_prime256v1) != 0) {
        // The exception carries its own message, so whatever the failed lookup queued is dropped
        // and cannot be mistaken for a later error on this thread.
        ERR_clear_error();
        throw CryptographicException(std::string(what) + " is not a P-256 key.");
    }
}

// Frees OpenSSL's DER output, wiping it first.
struct DerBuffer {
    // Must be null before encoding: OpenSSL then allocates the buffer and stores its address here.
    // If encoding fails it stays null and the destructor does nothing.
    unsigned char* data = nullptr;
    int length = 0;
    DerBuffer() = default;
    DerBuffer(const DerBuffer&) = delete;
    DerBuffer& operator=(const DerBuffer&) = delete;
    ~DerBuffer() {
        if (data != nullptr) {
            OPENSSL_clear_free(data, static_cast<std::size_t>(length));
        }
    }
};

}  // namespace

void EvpPkeyDeleter::operator()(EVP_PKEY* key) const noexcept {
    EVP_PKEY_free(key);
}

EcKey ECKeyHelper::GetPublicKey(std::span<const std::uint8_t> data) {
    // A span without a pointer counts as a missing argument. An empty span with a pointer goes on
    // and is left to the decoder.
    if (data.data() == nullptr) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'data')", "data",
                                          nullptr);
    }
    // SubjectPublicKeyInfo { AlgorithmIdentifier { id-ecPublicKey, prime256v1 }, BIT STRING }
    X509PubkeyPtr info(X509_PUBKEY_new());
    if (!info) {
        ThrowOpenSslFailure("Cannot build a public key structure");
    }
    // The structure takes ownership of the point, so it needs a copy from OpenSSL's own allocator.
    auto* point = static_cast<unsigned char*>(OPENSSL_memdup(data.data(), data.size()));
    if (point == nullptr && !data.empty()) {
        ThrowOpenSslFailure("Cannot copy the public key");
    }
    if (X509_PUBKEY_set0_param(info.get(), OBJ_nid2obj(NID_X9_62_id_ecPublicKey), V_ASN1_OBJECT,
                               OBJ_nid2obj(NID_X9_62_prime256v1), point,
                               static_cast<int>(data.size())) != 1) {
        // Ownership passes only on success, so after a failure the copy is still ours to free.
        OPENSSL_free(point);
        ThrowOpenSslFailure("Cannot build a public key structure");
    }
    DerBuffer der;
    der.length = i2d_X509_PUBKEY(info.get(), &der.data);
    if (der.length <= 0) {
        ThrowOpenSslFailure("Cannot encode the public key structure");
    }
    const unsigned char* cursor = der.data;
    EcKey key(d2i_PUBKEY(nullptr, &cursor, der.length));
    // Decoding moves the cursor past what it consumed; it must end exactly at the end of the
    // buffer.
    if (!key || cursor != der.data + der.length) {
        ThrowOpenSslFailure("The public key is not a point of P-256");
    }
    RequireP256(*key, "The public key");
    // Decoding already refused points off the curve; this also refuses the point at infinity.
    detail::PkeyContext check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1) {
        ThrowOpenSslFailure("The public key is not a valid point of P-256");
    }
    return key;
}

EcKey ECKeyHelper::GetPrivateKey(std::span<const std::uint8_t> pkcs8Der) {
    const unsigned char* cursor = pkcs8Der.data();
    Pkcs8Ptr info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(pkcs8Der.size())));
    // Bytes left over after the structure are refused as well, not ignored.
    if (!info || cursor != pkcs8Der.data() + pkcs8Der.size()) {
        ThrowOpenSslFailure("The private key is not a DER PKCS#8 structure");
    }
    EcKey key(EVP_PKCS82PKEY(info.get()));
    if (!key) {
        ThrowOpenSslFailure("The private key cannot be read");
    }
    RequireP256(*key, "The private key");
    return key;
}

// The new pair can be exported with PublicPoint and PrivateKeyPkcs8, whose results GetPublicKey
// and GetPrivateKey read back.
EcKey ECKeyHelper::GenerateKey() {
    EcKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", SN_X9_62_prime256v1));
    if (!key) {
        ThrowOpenSslFailure("Cannot generate a P-256 key");
    }
    return key;
}

std::vector<std::uint8_t> ECKeyHelper::PublicPoint(const EVP_PKEY& key) {
    // Starting from null makes OpenSSL allocate the structure, which info then owns.
    X509_PUBKEY* raw = nullptr;
    if (X509_PUBKEY_set(&raw, const_cast<EVP_PKEY*>(&key)) != 1) {
        ThrowOpenSslFailure("Cannot encode the public key");
    }
    X509PubkeyPtr info(raw);
    const unsigned char* point = nullptr;
    int length = 0;
    // The length is tested before the first byte is read. An uncompressed point is 0x04 followed
    // by two 32-byte coordinates, 65 bytes in all.
    if (X509_PUBKEY_get0_param(nullptr, &point, &length, nullptr, info.get()) != 1 ||
        static_cast<std::size_t>(length) != kUncompressedPointLength || point[0] != 0x04) {
        ThrowOpenSslFailure("The public key is not an uncompressed P-256 point");
    }
    // The point is borrowed from info, so it is copied out before info goes.
    return {point, point + length};
}

std::vector<std::uint8_t> ECKeyHelper::PrivateKeyPkcs8(const EVP_PKEY& key) {
    Pkcs8Ptr info(EVP_PKEY2PKCS8(&key));
    if (!info) {
        ThrowOpenSslFailure("Cannot encode the private key");
    }
    DerBuffer der;
    der.length = i2d_PKCS8_PRIV_KEY_INFO(info.get(), &der.data);
    if (der.length <= 0) {
        ThrowOpenSslFailure("Cannot encode the private key");
    }
    // DerBuffer wipes its own buffer, but the returned copy holds the private key and is the
    // caller's to clear.
    return {der.data, der.data + der.length};
}

std::vector<std::uint8_t> ECKeyHelper::SharedSecret(const EVP_PKEY& privateKey,
                                                    const EVP_PKEY& peerPublicKey) {
    PkeyContext context(
        EVP_PKEY_CTX_new_from_pkey(nullptr, const_cast<EVP_PKEY*>(&privateKey), nullptr));
    // Asking OpenSSL to validate the peer makes it check the other side's public key before any
    // secret is computed.
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 ||
        EVP_PKEY_derive_set_peer_ex(context.get(), const_cast<EVP_PKEY*>(&peerPublicKey),
                                    /*validate_peer=*/1) != 1) {
        ThrowOpenSslFailure("Cannot agree a secret with the sender's key");
    }
    std::size_t length = 0;
    // A null output only asks for the size, which for P-256 is the 32 bytes of the shared point's
    // x coordinate.
    if (EVP_PKEY_derive(context.get(), nullptr, &length) != 1 || length != 32) {
        ThrowOpenSslFailure("Cannot agree a secret with the sender's key");
    }
    std::vector<std::uint8_t> secret(length);
    if (EVP_PKEY_derive(context.get(), secret.data(), &length) != 1 || length != 32) {
        // A vector does not clear its memory when destroyed, so a partly written secret is wiped
        // before the throw.
        OPENSSL_cleanse(secret.data(), secret.size());
        ThrowOpenSslFailure("Cannot agree a secret with the sender's key");
    }
    // This is the raw secret, not yet a key; Decryptor runs it through HKDF and wipes it.
    return secret;
}

}  // namespace AlternatePushChannel::Library
