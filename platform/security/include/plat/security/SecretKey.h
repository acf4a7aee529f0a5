#pragma once

// A 256-bit key that wipes itself (OPENSSL_cleanse) when it goes, and never prints.

#include <array>
#include <cstdint>
#include <span>

namespace plat::security {

class SecretKey {
public:
    static constexpr std::size_t kSize = 32;

    // Fresh random bytes from the library's generator; throws plat::PlatformException when it
    // has none to give.
    [[nodiscard]] static SecretKey Generate();
    // Copies `bytes`; the caller wipes its own copy.
    explicit SecretKey(std::span<const std::uint8_t, kSize> bytes) noexcept;

    SecretKey(SecretKey&& other) noexcept;
    SecretKey& operator=(SecretKey&& other) noexcept;
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
    ~SecretKey();

    [[nodiscard]] std::span<const std::uint8_t, kSize> Bytes() const noexcept { return bytes_; }
    [[nodiscard]] bool operator==(const SecretKey& other) const noexcept;

private:
    SecretKey() noexcept = default;
    void Wipe() noexcept;

    std::array<std::uint8_t, kSize> bytes_{};
};

}  // namespace plat::security
