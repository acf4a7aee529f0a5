#include "LinkdeckPwa/WebObjects/Crypto/CryptoProvider.h"

#include <openssl/rand.h>

#include <climits>

#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::Crypto {

void CryptoProvider::GetRandomValues(std::span<std::uint8_t> buffer) const {
    auto rest = buffer;
    while (!rest.empty()) {
        const auto step = std::min<std::size_t>(rest.size(), INT_MAX);
        if (RAND_bytes(rest.data(), static_cast<int>(step)) != 1) {
            throw plat::PlatformException(plat::HResults::Fail, "No random bytes to give.");
        }
        rest = rest.subspan(step);
    }
}

}  // namespace LinkdeckPwa::WebObjects::Crypto
