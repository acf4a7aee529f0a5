#include "LinkdeckPwa/WebObjects/Crypto/Decryptor.h"

#include <openssl/crypto.h>

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/security/Base64.h"
#include "plat/security/SymmetricKeyAlgorithmProvider.h"

namespace LinkdeckPwa::WebObjects::Crypto {

using Brindlewave::UiCommon::Logger;
using plat::security::SymmetricKeyAlgorithmProvider;

Decryptor::Decryptor(std::shared_ptr<KeyStore> store) : store_(std::move(store)) {}

std::shared_ptr<Decryptor> Decryptor::Create(std::shared_ptr<KeyStore> store) {
    return std::make_shared<Decryptor>(std::move(store));
}

Decryptor::Bytes Decryptor::DecryptBinary(const std::string& keyId, const Bytes& iv,
                                          const Bytes& data, const std::optional<Bytes>& tag,
                                          const std::string& algo) const {
    Logger::Log("keyId=" + keyId + ", algo=" + algo, "Decrypt");
    auto encoded = store_->GetKey(keyId);
    if (encoded.empty()) {
        throw plat::Exception("key missing: " + keyId);
    }
    auto material = plat::security::Base64::Decode(encoded);
    OPENSSL_cleanse(encoded.data(), encoded.size());
    const auto provider = SymmetricKeyAlgorithmProvider::OpenAlgorithm(algo);
    const auto key = provider.CreateSymmetricKey(material);
    OPENSSL_cleanse(material.data(), material.size());
    const bool tagged = tag && !tag->empty();
    if (provider.IsAuthenticated() && !tagged) {
        // Without its tag an authenticated mode would accept tampered data.
        throw plat::ArgumentException(algo + " needs its authentication tag.", "tag", nullptr);
    }
    if (tagged) {
        return provider.DecryptAndAuthenticate(*key, data, iv, *tag);
    }
    return provider.Decrypt(*key, data, iv);
}

std::string Decryptor::DecryptString(const std::string& keyId, const Bytes& iv, const Bytes& data,
                                     const std::optional<Bytes>& tag,
                                     const std::string& algo) const {
    auto plain = DecryptBinary(keyId, iv, data, tag, algo);
    return {plain.begin(), plain.end()};
}

}  // namespace LinkdeckPwa::WebObjects::Crypto
