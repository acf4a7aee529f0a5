/*
 * Encrypts and decrypts one whole message at a time with AES-256-GCM through OpenSSL's EVP
 * interface. Seal and Open take the same steps: choose the cipher, set the nonce length, load key
 * and nonce, feed the associated data, then the message. They differ at the end, where Seal reads
 * the tag out and Open puts the expected tag in to be verified. Each call has its own context, so
 * no state is shared between calls.
 */
#include "plat/security/AesGcm.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "plat/Exception.h"

namespace plat::security::AesGcm {
namespace {

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

[[noreturn]] void Fail(const char* step) {
    throw PlatformException(HResults::Fail, std::string("AES-GCM failed in ") + step + ".");
}

// EVP calls report success as 1, so 0 and negative results both count as failure.
void Check(int result, const char* step) {
    if (result != 1) {
        Fail(step);
    }
}

// EVP takes lengths as int. A larger size is refused here, because the cast could turn it negative
// or cut it short.
int Length(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX)) {
        throw ArgumentOutOfRangeException("The data is too large for one AES-GCM operation.");
    }
    return static_cast<int>(size);
}

Context NewContext() {
    Context context(EVP_CIPHER_CTX_new());
    if (!context) {
        Fail("EVP_CIPHER_CTX_new");
    }
    return context;
}

}  // namespace

// The nonce is used as given, and GCM requires that it never repeat under the same key. The
// ciphertext is exactly as long as the plaintext; the tag is kept apart from it.
Sealed Seal(Key key, Nonce nonce, std::span<const std::uint8_t> aad,
            std::span<const std::uint8_t> plaintext) {
    auto context = NewContext();
    Check(EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr),
          "EVP_EncryptInit_ex");
    // The nonce length must be set after the cipher is chosen and before the nonce is loaded,
    // hence the two init calls.
    Check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr),
          "EVP_CTRL_GCM_SET_IVLEN");
    Check(EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data()),
          "EVP_EncryptInit_ex");
    int written = 0;
    // A null output pointer tells GCM that the input is associated data: authenticated, but not
    // encrypted.
    if (!aad.empty()) {
        Check(EVP_EncryptUpdate(context.get(), nullptr, &written, aad.data(), Length(aad.size())),
              "EVP_EncryptUpdate");
    }
    Sealed sealed;
    sealed.ciphertext.resize(plaintext.size());
    int total = 0;
    // An empty vector may have a null data(), which EVP would read as associated data, so an empty
    // message skips this step.
    if (!plaintext.empty()) {
        Check(EVP_EncryptUpdate(context.get(), sealed.ciphertext.data(), &written, plaintext.data(),
                                Length(plaintext.size())),
              "EVP_EncryptUpdate");
        total = written;
    }
    Check(EVP_EncryptFinal_ex(context.get(), sealed.ciphertext.data() + total, &written),
          "EVP_EncryptFinal_ex");
    // The tag exists only once the final step has run.
    Check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, sealed.tag.data()),
          "EVP_CTRL_GCM_GET_TAG");
    return sealed;
}

// Only a failure of the final step gives nullopt, so callers can tell data that does not
// authenticate from an OpenSSL error, which throws.
std::optional<std::vector<std::uint8_t>> Open(Key key, Nonce nonce,
                                              std::span<const std::uint8_t> aad,
                                              std::span<const std::uint8_t> ciphertext,
                                              std::span<const std::uint8_t, kTagSize> tag) {
    auto context = NewContext();
    Check(EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr),
          "EVP_DecryptInit_ex");
    Check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr),
          "EVP_CTRL_GCM_SET_IVLEN");
    Check(EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data()),
          "EVP_DecryptInit_ex");
    int written = 0;
    if (!aad.empty()) {
        Check(EVP_DecryptUpdate(context.get(), nullptr, &written, aad.data(), Length(aad.size())),
              "EVP_DecryptUpdate");
    }
    std::vector<std::uint8_t> plaintext(ciphertext.size());
    int total = 0;
    if (!ciphertext.empty()) {
        Check(EVP_DecryptUpdate(context.get(), plaintext.data(), &written, ciphertext.data(),
                                Length(ciphertext.size())),
              "EVP_DecryptUpdate");
        total = written;
    }
    // The control call takes a non-const pointer, so it gets a copy of the tag. It must come
    // before the final step, which does the comparison.
    Tag expected{};
    std::copy(tag.begin(), tag.end(), expected.begin());
    Check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, expected.data()),
          "EVP_CTRL_GCM_SET_TAG");
    if (EVP_DecryptFinal_ex(context.get(), plaintext.data() + total, &written) != 1) {
        // The tag did not match: what was decrypted so far is not to be trusted or kept.
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        return std::nullopt;
    }
    return plaintext;
}

}  // namespace plat::security::AesGcm
