#pragma once

// Decrypts data script fetched with a key it stored earlier, so the key never returns to
// script. `algo` names a platform symmetric algorithm ("AES_GCM", "AES_CBC_PKCS7", ...); an
// authenticated algorithm needs its tag (none or an empty one is an ArgumentException), and a
// tag given to another algorithm is refused by the platform.
//
// Failures: "key missing: <id>" (plat::Exception) for an id without a key, and the platform's
// errors (ArgumentException for names and sizes, PlatformException for a wrong tag or padding).
// Logs ids and algorithm names only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LinkdeckPwa/WebObjects/Crypto/KeyStore.h"

namespace LinkdeckPwa::WebObjects::Crypto {

class Decryptor {
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit Decryptor(std::shared_ptr<KeyStore> store);
    [[nodiscard]] static std::shared_ptr<Decryptor> Create(std::shared_ptr<KeyStore> store);

    [[nodiscard]] Bytes DecryptBinary(const std::string& keyId, const Bytes& iv, const Bytes& data,
                                      const std::optional<Bytes>& tag, const std::string& algo) const;
    // The plaintext read as UTF-8.
    [[nodiscard]] std::string DecryptString(const std::string& keyId, const Bytes& iv,
                                            const Bytes& data, const std::optional<Bytes>& tag,
                                            const std::string& algo) const;

private:
    const std::shared_ptr<KeyStore> store_;
};

}  // namespace LinkdeckPwa::WebObjects::Crypto
