/*
 * Decrypts AES data in CBC, ECB and GCM mode through OpenSSL's EVP interface. OpenAlgorithm turns
 * a name into a provider with a mode and a padding flag, CreateSymmetricKey checks and copies key
 * bytes, and the provider then decrypts with such a key. Decrypt serves CBC and ECB,
 * DecryptAndAuthenticate serves GCM, and each refuses the other's modes. Misuse such as a wrong
 * length throws ArgumentException, while a failure inside OpenSSL ends in Failed().
 */
#include "plat/security/SymmetricKeyAlgorithmProvider.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>

#include "plat/Exception.h"
#include "plat/security/DataProtection.h"

namespace plat::security {
namespace {

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

[[nodiscard]] std::string Upper(std::string_view text) {
    std::string upper(text);
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char above 0x7F can be.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// The key's size picks AES-128, AES-192 or AES-256, and a mode that is neither CBC nor ECB falls
// through to GCM. Any other size throws, which CreateSymmetricKey relies on as its check.
[[nodiscard]] const EVP_CIPHER* CipherFor(SymmetricKeyAlgorithmProvider::Mode mode,
                                          std::size_t keyBytes) {
    using Mode = SymmetricKeyAlgorithmProvider::Mode;
    switch (keyBytes) {
    case 16:
        return mode == Mode::Cbc ? EVP_aes_128_cbc() : mode == Mode::Ecb ? EVP_aes_128_ecb() : EVP_aes_128_gcm();
    case 24:
        return mode == Mode::Cbc ? EVP_aes_192_cbc() : mode == Mode::Ecb ? EVP_aes_192_ecb() : EVP_aes_192_gcm();
    case 32:
        return mode == Mode::Cbc ? EVP_aes_256_cbc() : mode == Mode::Ecb ? EVP_aes_256_ecb() : EVP_aes_256_gcm();
    default:
        throw ArgumentException("The key must be 16, 24 or 32 bytes.", "keyMaterial", nullptr);
    }
}

[[noreturn]] void Failed() { throw PlatformException(kBadData, "The data could not be decrypted."); }

// EVP counts bytes in int. Stopping 32 short of INT_MAX lets the size plus one extra 16-byte block
// still fit.
[[nodiscard]] int Length(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX) - 32) {
        throw ArgumentException("The data is too long.", "data", nullptr);
    }
    return static_cast<int>(size);
}

// The plaintext buffer, wiped unless handed out.
class Plaintext {
public:
    explicit Plaintext(std::size_t size) : bytes_(size) {}
    Plaintext(const Plaintext&) = delete;
    Plaintext& operator=(const Plaintext&) = delete;
    // Runs while an exception unwinds too, so bytes decrypted before a failed padding or tag check
    // do not stay in freed memory.
    ~Plaintext() {
        if (!bytes_.empty()) {
            OPENSSL_cleanse(bytes_.data(), bytes_.size());
        }
    }
    [[nodiscard]] std::uint8_t* Data() noexcept { return bytes_.data(); }
    // Cuts the buffer to the size really written and moves it out. The move leaves bytes_ empty,
    // so the destructor has nothing to wipe and the caller owns the plaintext.
    [[nodiscard]] std::vector<std::uint8_t> Release(std::size_t size) {
        bytes_.resize(size);
        return std::move(bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

CryptographicKey::~CryptographicKey() {
    if (!material_.empty()) {
        OPENSSL_cleanse(material_.data(), material_.size());
    }
}

// Matches the name without regard to case: "aes_cbc_pkcs7" finds AES_CBC_PKCS7. The provider gets
// the table's spelling, which is the one later error messages show.
SymmetricKeyAlgorithmProvider SymmetricKeyAlgorithmProvider::OpenAlgorithm(std::string_view name) {
    struct Known {
        const char* name;
        Mode mode;
        bool padded;
    };
    static constexpr std::array<Known, 5> kKnown = {{{"AES_CBC", Mode::Cbc, false},
                                                     {"AES_CBC_PKCS7", Mode::Cbc, true},
                                                     {"AES_ECB", Mode::Ecb, false},
                                                     {"AES_ECB_PKCS7", Mode::Ecb, true},
                                                     {"AES_GCM", Mode::Gcm, false}}};
    const auto upper = Upper(name);
    for (const auto& known : kKnown) {
        if (upper == known.name) {
            return {known.name, known.mode, known.padded};
        }
    }
    throw ArgumentException("Unknown symmetric algorithm: " + std::string(name), "algorithm",
                            nullptr);
}

// CipherFor is called for its exception alone: 20 bytes of material are refused here and not at
// the first decryption. The key holds its own copy of the bytes and wipes it when destroyed.
std::shared_ptr<CryptographicKey> SymmetricKeyAlgorithmProvider::CreateSymmetricKey(
    std::span<const std::uint8_t> material) const {
    (void)CipherFor(mode_, material.size());
    return std::make_shared<CryptographicKey>(
        std::vector<std::uint8_t>(material.begin(), material.end()));
}

std::vector<std::uint8_t> SymmetricKeyAlgorithmProvider::Decrypt(
    const CryptographicKey& key, std::span<const std::uint8_t> data,
    std::span<const std::uint8_t> iv) const {
    if (mode_ == Mode::Gcm) {
        throw ArgumentException(name_ + " decrypts only with its tag.", "tag", nullptr);
    }
    // The key is measured again because it carries no link to the provider that made it.
    const auto* cipher = CipherFor(mode_, key.Material().size());
    // CBC needs one 16-byte block as its IV. ECB has none, so an IV passed with it is refused, not
    // ignored.
    const std::size_t ivBytes = mode_ == Mode::Cbc ? 16 : 0;
    if (iv.size() != ivBytes) {
        throw ArgumentException("The IV must be " + std::to_string(ivBytes) + " bytes for " + name_ + ".",
                                "iv", nullptr);
    }
    // Holds for the padded modes as well, since PKCS #7 fills the ciphertext up to whole blocks.
    if (data.size() % BlockLength() != 0) {
        throw ArgumentException("The data is no whole number of blocks.", "data", nullptr);
    }
    const int size = Length(data.size());
    Context context(EVP_CIPHER_CTX_new());
    // EVP expects padding unless told otherwise. Left on for an unpadded mode, the final step
    // would read the last plaintext block as padding and fail or cut it short.
    if (!context ||
        EVP_DecryptInit_ex(context.get(), cipher, nullptr, key.Material().data(),
                           ivBytes != 0 ? iv.data() : nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), padded_ ? 1 : 0) != 1) {
        Failed();
    }
    // One block more than the input, because EVP_DecryptUpdate may need that much room.
    Plaintext plain(data.size() + BlockLength());
    int written = 0;
    int last = 0;
    // With padding on, Update holds back the last block until Final has checked and stripped it.
    // For 20 bytes of text in 32 bytes of ciphertext, Update writes 16 and Final 4, giving 20.
    if (EVP_DecryptUpdate(context.get(), plain.Data(), &written, data.data(), size) != 1 ||
        EVP_DecryptFinal_ex(context.get(), plain.Data() + written, &last) != 1) {
        Failed();
    }
    return plain.Release(static_cast<std::size_t>(written + last));
}

std::vector<std::uint8_t> SymmetricKeyAlgorithmProvider::DecryptAndAuthenticate(
    const CryptographicKey& key, std::span<const std::uint8_t> data,
    std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> tag) const {
    if (mode_ != Mode::Gcm) {
        throw ArgumentException(name_ + " is no authenticated algorithm.", "algorithm", nullptr);
    }
    const auto* cipher = CipherFor(mode_, key.Material().size());
    if (nonce.size() != 12) {
        throw ArgumentException("The nonce must be 12 bytes.", "nonce", nullptr);
    }
    // Shortened tags down to 12 bytes are accepted; OpenSSL then compares just the bytes given.
    if (tag.size() < 12 || tag.size() > 16) {
        throw ArgumentException("The tag must be 12 to 16 bytes.", "tag", nullptr);
    }
    const int size = Length(data.size());
    Context context(EVP_CIPHER_CTX_new());
    // The order matters: the cipher has to be chosen before its nonce length can be set, and the
    // length set before the nonce is read. Hence the two init calls, the first without key or
    // nonce.
    if (!context || EVP_DecryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.Material().data(), nonce.data()) != 1) {
        Failed();
    }
    Plaintext plain(data.size() + BlockLength());
    int written = 0;
    int last = 0;
    // A copy, because EVP_CIPHER_CTX_ctrl takes a pointer to non-const.
    std::vector<std::uint8_t> expected(tag.begin(), tag.end());
    // The tag must be in place before Final, which is the step that compares it. What Update wrote
    // is unverified until then, and a mismatch throws and wipes it. No associated data is fed in,
    // so data sealed with some fails here.
    if (EVP_DecryptUpdate(context.get(), plain.Data(), &written, data.data(), size) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(expected.size()),
                            expected.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), plain.Data() + written, &last) != 1) {
        Failed();
    }
    return plain.Release(static_cast<std::size_t>(written + last));
}

}  // namespace plat::security
