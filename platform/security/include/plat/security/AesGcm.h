#pragma once

// AES-256-GCM with a 96-bit nonce and a 128-bit tag, over OpenSSL's EVP interface. The key and
// the nonce are arguments, so the published test vectors drive these functions directly; the
// data-protection layer picks a fresh random nonce for each blob.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plat::security::AesGcm {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;

using Key = std::span<const std::uint8_t, kKeySize>;
using Nonce = std::span<const std::uint8_t, kNonceSize>;
using Tag = std::array<std::uint8_t, kTagSize>;

struct Sealed {
    std::vector<std::uint8_t> ciphertext;
    Tag tag{};
};

// Throws plat::PlatformException when the library fails (never for any input).
[[nodiscard]] Sealed Seal(Key key, Nonce nonce, std::span<const std::uint8_t> aad,
                          std::span<const std::uint8_t> plaintext);

// The plaintext, or none when the tag does not match (no byte of an unauthenticated plaintext
// leaves this function).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> Open(
    Key key, Nonce nonce, std::span<const std::uint8_t> aad,
    std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t, kTagSize> tag);

}  // namespace plat::security::AesGcm
