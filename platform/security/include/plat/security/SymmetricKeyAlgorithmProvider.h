#pragma once

// Symmetric decryption by algorithm name, over OpenSSL's EVP ciphers.
//
// Names, compared without regard to case: "AES_CBC", "AES_CBC_PKCS7", "AES_ECB",
// "AES_ECB_PKCS7" (plain decryption) and "AES_GCM" (authenticated decryption only). The key's
// length picks AES-128, 192 or 256.
//
// Failures: an unknown name, a key, IV, nonce or tag of the wrong size, data that is no whole
// number of blocks where the mode needs one, or a call of the wrong family is an
// ArgumentException; a wrong tag or bad padding is a PlatformException of kBadData, and no
// byte of the plaintext is returned. Threads: any; objects are immutable.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::security {

// Key material for one algorithm, wiped when the last holder lets it go.
class CryptographicKey {
public:
    explicit CryptographicKey(std::vector<std::uint8_t> material) : material_(std::move(material)) {}
    CryptographicKey(const CryptographicKey&) = delete;
    CryptographicKey& operator=(const CryptographicKey&) = delete;
    ~CryptographicKey();

    [[nodiscard]] std::size_t KeySize() const noexcept { return material_.size() * 8; }
    [[nodiscard]] std::span<const std::uint8_t> Material() const noexcept { return material_; }

private:
    std::vector<std::uint8_t> material_;
};

class SymmetricKeyAlgorithmProvider {
public:
    enum class Mode { Cbc, Ecb, Gcm };

    [[nodiscard]] static SymmetricKeyAlgorithmProvider OpenAlgorithm(std::string_view name);

    [[nodiscard]] const std::string& AlgorithmName() const noexcept { return name_; }
    [[nodiscard]] bool IsAuthenticated() const noexcept { return mode_ == Mode::Gcm; }
    [[nodiscard]] std::size_t BlockLength() const noexcept { return 16; }

    // 16, 24 or 32 bytes.
    [[nodiscard]] std::shared_ptr<CryptographicKey> CreateSymmetricKey(
        std::span<const std::uint8_t> material) const;

    // CBC: a 16-byte IV; ECB: no IV.
    [[nodiscard]] std::vector<std::uint8_t> Decrypt(const CryptographicKey& key,
                                                    std::span<const std::uint8_t> data,
                                                    std::span<const std::uint8_t> iv) const;
    // GCM: a 12-byte nonce and a tag of 12 to 16 bytes; no associated data.
    [[nodiscard]] std::vector<std::uint8_t> DecryptAndAuthenticate(
        const CryptographicKey& key, std::span<const std::uint8_t> data,
        std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> tag) const;

private:
    SymmetricKeyAlgorithmProvider(std::string name, Mode mode, bool padded)
        : name_(std::move(name)), mode_(mode), padded_(padded) {}

    std::string name_;
    Mode mode_;
    bool padded_;
};

}  // namespace plat::security
