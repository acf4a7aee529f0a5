#pragma once

// Decryption of Web Push payloads in the "aesgcm" content encoding (the draft encoding that
// RFC 8291's aes128gcm replaced): ECDH on P-256 between the receiver's key and the sender's
// "dh" key, HKDF-SHA-256 with the receiver's auth secret and the sender's salt, AES-128-GCM,
// and a two-byte padding length in front of the text.
//
// Every primitive comes from OpenSSL. Failures throw CryptographicException (keys, tag,
// padding) or plat::FormatException (Base64 and header texts). Nothing here logs. Safe from
// any thread.

#include <openssl/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace AlternatePushChannel::Library {

class Decryptor {
public:
    Decryptor() = delete;

    using Bytes = std::vector<std::uint8_t>;
    using ByteView = std::span<const std::uint8_t>;

    // HMAC-SHA-256 under one key (OpenSSL's EVP_MAC); the key is held only by OpenSSL.
    class HmacSha256 {
    public:
        explicit HmacSha256(ByteView key);
        ~HmacSha256();
        HmacSha256(const HmacSha256&) = delete;
        HmacSha256& operator=(const HmacSha256&) = delete;

        // The 32-byte MAC of `data`.
        [[nodiscard]] Bytes ComputeHash(ByteView data) const;

    private:
        struct ContextDeleter {
            void operator()(EVP_MAC_CTX* context) const noexcept;
        };
        std::unique_ptr<EVP_MAC_CTX, ContextDeleter> keyed_;
    };

    // The text form: the payload as received (standard Base64, one trailing blank allowed),
    // the "Crypto-Key", "Content-Encoding" and "Encryption" header values as received, the
    // receiver's DER PKCS#8 private key and 65-byte public point, and the auth secret as
    // Base64url. The sender key is the first "dh" parameter of "Crypto-Key" and the salt the
    // first "salt" parameter of "Encryption"; other parameters are ignored.
    [[nodiscard]] static std::string Decrypt(std::string_view encryptedPayload,
                                             std::string_view cryptoKey,
                                             std::string_view contentEncoding,
                                             std::string_view encryption, ByteView userPrivateKey,
                                             ByteView userPublicKey, std::string_view authKey);

    // The byte form; returns the sender's text.
    [[nodiscard]] static std::string Decrypt(ByteView encrypted, ByteView serverPublicKey,
                                             std::string_view contentEncoding, ByteView salt,
                                             ByteView userPrivateKey, ByteView userPublicKey,
                                             ByteView auth);

    // AES-128-GCM with the 16-byte key and the nonce; the last 16 bytes of `encrypted` are the
    // tag, there is no associated data. Returns the plain bytes, padding still in front.
    [[nodiscard]] static Bytes DecryptAes(ByteView nonce, ByteView contentEncryptionKey,
                                          ByteView encrypted);

    // "Content-Encoding: " + type, 0, "P-256", 0, then each key preceded by its length.
    [[nodiscard]] static Bytes CreateInfoChunk(std::string_view type, ByteView recipientPublicKey,
                                               ByteView senderPublicKey);

    // The low 16 bits of `number`, big-endian.
    [[nodiscard]] static std::array<std::uint8_t, 2> ConvertInt(int number) noexcept;

    // HKDF-SHA-256 (RFC 5869) with a single expansion block: a length above 32 yields 32
    // bytes.
    [[nodiscard]] static Bytes HKDF(ByteView salt, ByteView inputKeyMaterial, ByteView info,
                                    std::size_t length);
    // HMAC(key, info || 0x01), cut to `length` (at most 32) bytes.
    [[nodiscard]] static Bytes HKDFSecondStep(ByteView key, ByteView info, std::size_t length);

    // Drops the two-byte big-endian padding length N and the N bytes after it.
    [[nodiscard]] static Bytes RemovePaddingFromPayload(ByteView data);
};

}  // namespace AlternatePushChannel::Library
