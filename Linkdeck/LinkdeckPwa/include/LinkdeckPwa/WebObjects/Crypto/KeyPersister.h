#pragma once

// Script's way to store, test and remove keys, and to read their expiry; keys never come back.

#include <memory>
#include <string>

#include "LinkdeckPwa/WebObjects/Crypto/KeyStore.h"

namespace LinkdeckPwa::WebObjects::Crypto {

class KeyPersister {
public:
    explicit KeyPersister(std::shared_ptr<KeyStore> store);
    [[nodiscard]] static std::shared_ptr<KeyPersister> Create(std::shared_ptr<KeyStore> store);

    [[nodiscard]] std::string GetKeyExpiry(const std::string& keyId) const;
    // True when a non-empty key is stored under the id.
    [[nodiscard]] bool HasKey(const std::string& keyId) const;
    [[nodiscard]] plat::Task<void> RemoveKey(std::string keyId) const;
    [[nodiscard]] plat::Task<void> StoreKey(std::string keyId, std::string key,
                                            std::string expiry) const;

private:
    const std::shared_ptr<KeyStore> store_;
};

}  // namespace LinkdeckPwa::WebObjects::Crypto
