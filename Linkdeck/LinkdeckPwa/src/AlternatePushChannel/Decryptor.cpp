/*
 * Decrypts a web push message with the receiver's P-256 key pair and authentication secret. The
 * text form of Decrypt decodes the payload, sender key, salt and secret, then hands the bytes to
 * the byte form. That one agrees a shared secret through ECKeyHelper, mixes in the authentication
 * secret, derives a content key and a nonce from the result, decrypts with AES-128-GCM and strips
 * the leading padding. The derivations share a single-block HKDF built on HmacSha256. No state is
 * kept between calls, and the shared secret, derived keys and decrypted bytes sit in Wiped holders
 * so that they are cleared on exceptions too.
 */
#include "LinkdeckPwa/AlternatePushChannel/Decryptor.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <utility>

#include "AlternatePushChannel/OpenSslFailure.h"
#include "AlternatePushChannel/Utf8Text.h"
#include "LinkdeckPwa/AlternatePushChannel/ECKeyHelper.h"
#include "LinkdeckPwa/AlternatePushChannel/EncodingHeaderParameters.h"
#include "LinkdeckPwa/AlternatePushChannel/WebEncoder.h"
#include "plat/Exception.h"
#include "plat/security/Base64.h"

namespace AlternatePushChannel::Library {
namespace {

using detail::OpenSslDeleter;
using detail::ThrowOpenSslFailure;
using Bytes = Decryptor::Bytes;
using ByteView = Decryptor::ByteView;

using MacPtr = std::unique_ptr<EVP_MAC, OpenSslDeleter<EVP_MAC, EVP_MAC_free>>;
using CipherPtr = std::unique_ptr<EVP_CIPHER, OpenSslDeleter<EVP_CIPHER, EVP_CIPHER_free>>;
using CipherContextPtr =
    std::unique_ptr<EVP_CIPHER_CTX, OpenSslDeleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;

// Also the size of one HKDF block and of the intermediate key material in Decrypt.
constexpr std::size_t kSha256Length = 32;
constexpr std::size_t kAes128KeyLength = 16;
constexpr std::size_t kGcmTagLength = 16;
constexpr std::size_t kPaddingLengthSize = 2;
// Must equal kAes128KeyLength, or DecryptAes refuses the derived key.
constexpr std::size_t kContentKeyLength = 16;
constexpr std::size_t kNonceLength = 12;

// These labels are hashed into the keys byte for byte, so changing a single character, even the
// prefix's trailing blank, gives keys that no longer match the sender's.
constexpr std::string_view kAuthInfo = "Content-Encoding: auth";
constexpr std::string_view kInfoPrefix = "Content-Encoding: ";
constexpr std::string_view kCurveLabel = "P-256";
constexpr std::string_view kNonceType = "nonce";
constexpr std::string_view kSenderKeyParameter = "dh";
constexpr std::string_view kSaltParameter = "salt";

// Wipes secret bytes when it goes.
class Wiped {
public:
    // Pass a temporary or a moved vector; a copied argument would leave the caller's bytes
    // unwiped.
    explicit Wiped(Bytes bytes) noexcept : bytes_(std::move(bytes)) {}
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;
    // Clears the current size only, so resizing the vector through Get could leave secret bytes
    // behind.
    ~Wiped() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    [[nodiscard]] ByteView View() const noexcept { return bytes_; }
    [[nodiscard]] Bytes& Get() noexcept { return bytes_; }

private:
    Bytes bytes_;
};

void Append(Bytes& to, ByteView bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}
// Adds no terminating zero; callers push their zero separators themselves.
void Append(Bytes& to, std::string_view text) {
    to.insert(to.end(), text.begin(), text.end());
}

}  // namespace

// ---- HmacSha256 ----

void Decryptor::HmacSha256::ContextDeleter::operator()(EVP_MAC_CTX* context) const noexcept {
    EVP_MAC_CTX_free(context);
}

Decryptor::HmacSha256::HmacSha256(ByteView key) {
    MacPtr mac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr));
    if (!mac) {
        ThrowOpenSslFailure("HMAC is not available");
    }
    // The context holds its own reference to the algorithm, so mac may be freed when the
    // constructor ends.
    keyed_.reset(EVP_MAC_CTX_new(mac.get()));
    if (!keyed_) {
        ThrowOpenSslFailure("Cannot create an HMAC context");
    }
    char digest[] = "SHA256";
    // The size 0 tells OpenSSL to measure the digest name itself.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_end(),
    };
    // An empty key is a key of zero bytes (RFC 5869's absent salt), not "no key": OpenSSL
    // needs a non-null pointer to tell the two apart.
    static constexpr std::uint8_t kNoBytes = 0;
    const auto* keyBytes = key.empty() ? &kNoBytes : key.data();
    if (EVP_MAC_init(keyed_.get(), keyBytes, key.size(), params) != 1) {
        ThrowOpenSslFailure("Cannot key the HMAC");
    }
}

Decryptor::HmacSha256::~HmacSha256() = default;

Bytes Decryptor::HmacSha256::ComputeHash(ByteView data) const {
    // A copy of the keyed context per hash keeps this object reusable and const.
    std::unique_ptr<EVP_MAC_CTX, ContextDeleter> context(EVP_MAC_CTX_dup(keyed_.get()));
    if (!context) {
        ThrowOpenSslFailure("Cannot copy the HMAC context");
    }
    Bytes mac(kSha256Length);
    std::size_t length = 0;
    if (EVP_MAC_update(context.get(), data.data(), data.size()) != 1 ||
        EVP_MAC_final(context.get(), mac.data(), &length, mac.size()) != 1 ||
        length != kSha256Length) {
        ThrowOpenSslFailure("Cannot compute the HMAC");
    }
    return mac;
}

// ---- HKDF and its inputs ----

Bytes Decryptor::HKDF(ByteView salt, ByteView inputKeyMaterial, ByteView info, std::size_t length) {
    // HKDF's extract step: the salt is the HMAC key and the key material is the message. Swapping
    // them gives a different result.
    const Wiped prk(HmacSha256(salt).ComputeHash(inputKeyMaterial));
    return HKDFSecondStep(prk.View(), info, length);
}

// HKDF's expand step, limited to its first round: an HMAC over info followed by the counter byte
// 1. A length of 12 keeps the first 12 of the 32 bytes; a length above 32 still returns 32.
Bytes Decryptor::HKDFSecondStep(ByteView key, ByteView info, std::size_t length) {
    Bytes message(info.begin(), info.end());
    message.push_back(1);
    auto block = HmacSha256(key).ComputeHash(message);
    if (length < block.size()) {
        // Shrinking a vector does not clear the bytes cut off, so they are wiped while still in
        // range.
        OPENSSL_cleanse(block.data() + length, block.size() - length);
        block.resize(length);
    }
    return block;
}

// Big-endian, keeping the low 16 bits: 65 becomes 0x00 0x41.
std::array<std::uint8_t, 2> Decryptor::ConvertInt(int number) noexcept {
    const auto low = static_cast<std::uint16_t>(static_cast<unsigned int>(number) & 0xFFFFu);
    return {static_cast<std::uint8_t>(low >> 8), static_cast<std::uint8_t>(low & 0xFF)};
}

// Layout: prefix, type, zero, curve label, zero, then each public key behind its two-byte length,
// recipient first. With type "nonce" and two 65-byte keys that is 18 + 5 + 1 + 5 + 1 + 67 + 67 =
// 164 bytes. The order must match the sender's, or the derived values differ.
Bytes Decryptor::CreateInfoChunk(std::string_view type, ByteView recipientPublicKey,
                                 ByteView senderPublicKey) {
    Bytes info;
    Append(info, kInfoPrefix);
    Append(info, type);
    info.push_back(0);
    Append(info, kCurveLabel);
    info.push_back(0);
    Append(info, ConvertInt(static_cast<int>(recipientPublicKey.size())));
    Append(info, recipientPublicKey);
    Append(info, ConvertInt(static_cast<int>(senderPublicKey.size())));
    Append(info, senderPublicKey);
    return info;
}

// ---- AES-GCM and padding ----

Bytes Decryptor::DecryptAes(ByteView nonce, ByteView contentEncryptionKey, ByteView encrypted) {
    if (contentEncryptionKey.size() != kAes128KeyLength) {
        throw plat::ArgumentException("AES-128-GCM takes a 16-byte key.", "contentEncryptionKey",
                                      nullptr);
    }
    if (nonce.empty()) {
        throw plat::ArgumentException("AES-GCM needs a nonce.", "nonce", nullptr);
    }
    // Exactly 16 bytes passes: that is a tag over an empty ciphertext, and it is still verified.
    if (encrypted.size() < kGcmTagLength) {
        throw CryptographicException("The message is shorter than its authentication tag.");
    }
    CipherPtr cipher(EVP_CIPHER_fetch(nullptr, "AES-128-GCM", nullptr));
    CipherContextPtr context(EVP_CIPHER_CTX_new());
    if (!cipher || !context) {
        ThrowOpenSslFailure("AES-128-GCM is not available");
    }
    std::size_t nonceLength = nonce.size();
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_AEAD_IVLEN, &nonceLength),
        OSSL_PARAM_construct_end(),
    };
    // Two calls, because the nonce length must be set before the nonce is read. The second passes
    // no cipher and so keeps the one already chosen.
    if (EVP_DecryptInit_ex2(context.get(), cipher.get(), nullptr, nullptr, params) != 1 ||
        EVP_DecryptInit_ex2(context.get(), nullptr, contentEncryptionKey.data(), nonce.data(),
                            nullptr) != 1) {
        ThrowOpenSslFailure("Cannot set up AES-128-GCM");
    }
    // The tag is the last 16 bytes, so a 40-byte input holds 24 bytes of ciphertext.
    const auto cipherLength = encrypted.size() - kGcmTagLength;
    Wiped plain{Bytes(cipherLength)};
    int written = 0;
    if (cipherLength > 0 &&
        EVP_DecryptUpdate(context.get(), plain.Get().data(), &written, encrypted.data(),
                          static_cast<int>(cipherLength)) != 1) {
        ThrowOpenSslFailure("Cannot decrypt the message");
    }
    Bytes tag(encrypted.begin() + static_cast<std::ptrdiff_t>(cipherLength), encrypted.end());
    int finalLength = 0;
    // The final call compares the tag, so the tag must be set before it. Until it succeeds the
    // plaintext is unverified, and throwing here lets Wiped clear it.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()),
                            tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), plain.Get().data() + written, &finalLength) != 1) {
        ERR_clear_error();
        throw CryptographicException("The message's authentication tag does not match.");
    }
    // Moves the buffer out and leaves an empty one to be wiped; from here the caller has to clear
    // the bytes.
    return std::exchange(plain.Get(), {});
}

Bytes Decryptor::RemovePaddingFromPayload(ByteView data) {
    if (data.size() < kPaddingLengthSize) {
        throw CryptographicException("The message is too short for its padding length.");
    }
    // The first two bytes give the padding length, big-endian. For 00 03 the text starts at offset
    // 5, and a message of exactly 5 bytes yields empty text.
    const std::size_t padding = (static_cast<std::size_t>(data[0]) << 8) | data[1];
    if (data.size() < kPaddingLengthSize + padding) {
        throw CryptographicException("The message's padding is longer than the message.");
    }
    return {data.begin() + static_cast<std::ptrdiff_t>(kPaddingLengthSize + padding), data.end()};
}

// ---- the two forms of Decrypt ----

std::string Decryptor::Decrypt(ByteView encrypted, ByteView serverPublicKey,
                               std::string_view contentEncoding, ByteView salt,
                               ByteView userPrivateKey, ByteView userPublicKey, ByteView auth) {
    // Both keys are parsed before any derivation, so a malformed one throws here.
    const auto receiver = ECKeyHelper::GetPrivateKey(userPrivateKey);
    const auto sender = ECKeyHelper::GetPublicKey(serverPublicKey);
    const Wiped sharedSecret(ECKeyHelper::SharedSecret(*receiver, *sender));

    Bytes authInfo(kAuthInfo.begin(), kAuthInfo.end());
    authInfo.push_back(0);
    // The authentication secret is the salt here and the shared secret the key material. The
    // message's own salt comes in only with the next two derivations.
    const Wiped ikm(HKDF(auth, sharedSecret.View(), authInfo, kSha256Length));

    // userPublicKey must be the key the sender encrypted to. It is bound into both the content key
    // and the nonce, so another one ends in a tag mismatch.
    const Wiped contentKey(HKDF(salt, ikm.View(),
                                CreateInfoChunk(contentEncoding, userPublicKey, serverPublicKey),
                                kContentKeyLength));
    // Same salt and key material as the content key; only the label in the info chunk keeps the
    // two outputs apart.
    const auto nonce =
        HKDF(salt, ikm.View(), CreateInfoChunk(kNonceType, userPublicKey, serverPublicKey),
             kNonceLength);

    // The tag is checked before the padding is read, so the padding length comes from
    // authenticated bytes.
    const Wiped plain(DecryptAes(nonce, contentKey.View(), encrypted));
    const Wiped text(RemovePaddingFromPayload(plain.View()));
    return detail::Utf8Text(text.View());
}

std::string Decryptor::Decrypt(std::string_view encryptedPayload, std::string_view cryptoKey,
                               std::string_view contentEncoding, std::string_view encryption,
                               ByteView userPrivateKey, ByteView userPublicKey,
                               std::string_view authKey) {
    // Push services may hand the Base64 text over with one trailing blank.
    if (!encryptedPayload.empty() && encryptedPayload.back() == ' ') {
        encryptedPayload.remove_suffix(1);
    }
    const auto encrypted = plat::security::Base64::Decode(encryptedPayload);
    // The sender's public key travels in the "dh" parameter of Crypto-Key and the salt in the
    // "salt" parameter of Encryption. Both are Base64Url, unlike the payload above.
    const auto senderKey = WebEncoder::Base64UrlDecode(
        EncodingHeaderParameters::Require(cryptoKey, kSenderKeyParameter, "Crypto-Key"));
    const auto salt = WebEncoder::Base64UrlDecode(
        EncodingHeaderParameters::Require(encryption, kSaltParameter, "Encryption"));
    const Wiped auth(WebEncoder::Base64UrlDecode(authKey));
    return Decrypt(encrypted, senderKey, contentEncoding, salt, userPrivateKey, userPublicKey,
                   auth.View());
}

}  // namespace AlternatePushChannel::Library
