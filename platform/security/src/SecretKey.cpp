/*
 * Holds a fixed-size secret key and wipes its bytes whenever an object gives them up, by move or
 * by destruction.
 */
#include "plat/security/SecretKey.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>

#include "plat/Exception.h"

namespace plat::security {

SecretKey SecretKey::Generate() {
    SecretKey key;
    if (RAND_bytes(key.bytes_.data(), static_cast<int>(key.bytes_.size())) != 1) {
        throw PlatformException(HResults::Fail, "The random generator gave no key.");
    }
    return key;
}

SecretKey::SecretKey(std::span<const std::uint8_t, kSize> bytes) noexcept {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

// Moving a byte array only copies it, so the source is wiped to leave a single copy of the key.
SecretKey::SecretKey(SecretKey&& other) noexcept : bytes_(other.bytes_) {
    other.Wipe();
}

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept {
    // Without this test a self-move would wipe the key it should keep.
    if (this != &other) {
        bytes_ = other.bytes_;
        other.Wipe();
    }
    return *this;
}

SecretKey::~SecretKey() {
    Wipe();
}

bool SecretKey::operator==(const SecretKey& other) const noexcept {
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(bytes_.data(), other.bytes_.data(), kSize) == 0;
}

void SecretKey::Wipe() noexcept {
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

}  // namespace plat::security
