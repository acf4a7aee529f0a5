#pragma once

// Script's source of cryptographically random bytes.

#include <cstdint>
#include <span>

namespace LinkdeckPwa::WebObjects::Crypto {

class CryptoProvider {
public:
    // Fills the caller's array in place; plat::PlatformException when the generator has none.
    void GetRandomValues(std::span<std::uint8_t> buffer) const;
};

}  // namespace LinkdeckPwa::WebObjects::Crypto
