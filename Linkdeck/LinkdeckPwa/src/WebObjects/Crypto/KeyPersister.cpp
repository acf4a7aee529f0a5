#include "LinkdeckPwa/WebObjects/Crypto/KeyPersister.h"

namespace LinkdeckPwa::WebObjects::Crypto {

KeyPersister::KeyPersister(std::shared_ptr<KeyStore> store) : store_(std::move(store)) {}

std::shared_ptr<KeyPersister> KeyPersister::Create(std::shared_ptr<KeyStore> store) {
    return std::make_shared<KeyPersister>(std::move(store));
}

std::string KeyPersister::GetKeyExpiry(const std::string& keyId) const {
    return store_->GetKeyExpiry(keyId);
}

bool KeyPersister::HasKey(const std::string& keyId) const { return !store_->GetKey(keyId).empty(); }

plat::Task<void> KeyPersister::RemoveKey(std::string keyId) const {
    return store_->RemoveKey(std::move(keyId));
}

plat::Task<void> KeyPersister::StoreKey(std::string keyId, std::string key,
                                        std::string expiry) const {
    return store_->SetKey(std::move(keyId), std::move(key), std::move(expiry));
}

}  // namespace LinkdeckPwa::WebObjects::Crypto
