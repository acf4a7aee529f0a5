#pragma once

// One named sub-cache of the local cache. Items are stored under
// "_LocalCache_" + id + "_" + HashUtils::Hash(key), so the store never holds the script's key,
// with the value sealed by the cache's cipher and the type and headers as given.
//
// Threads: any; the store runs its work on the pool. Owns its own handle to the store.

#include <memory>
#include <string>

#include "Common/Cipher/ICipher.h"
#include "LinkdeckPwa/WebObjects/LocalCache/CacheItem.h"
#include "plat/Task.h"
#include "plat/blobcache/BlobCache.h"

namespace LinkdeckPwa::WebObjects::LocalCache {

class AllocatedCache {
public:
    static constexpr const char* kKeyPrefix = "_LocalCache_";
    static constexpr const char* kApplicationName = "Web_LocalCache";

    AllocatedCache(const std::string& id, std::shared_ptr<Brindlewave::Cipher::ICipher> cipher);
    [[nodiscard]] static std::shared_ptr<AllocatedCache> Create(
        std::string id, std::shared_ptr<Brindlewave::Cipher::ICipher> cipher);

    // The store the local cache keeps its items in.
    [[nodiscard]] static std::shared_ptr<plat::blobcache::BlobCache> OpenStore();

    // The item, its value decrypted; none when missing or unreadable.
    [[nodiscard]] plat::Task<std::shared_ptr<CacheItem>> GetItem(std::string key) const;
    // Both fail with the cipher's or the store's error; nothing is stored then.
    [[nodiscard]] plat::Task<void> SetBinaryItem(std::string key, std::string type,
                                                 std::vector<std::uint8_t> val,
                                                 std::string headers) const;
    [[nodiscard]] plat::Task<void> SetStringItem(std::string key, std::string type,
                                                 std::string val, std::string headers) const;

    // Removes every item of the sub-cache `prefix` (the items of a longer id that begins with
    // `prefix` + "_" stay).
    [[nodiscard]] static plat::Task<void> Delete(std::string prefix);

private:
    [[nodiscard]] std::string StoredKey(const std::string& key) const;
    [[nodiscard]] std::shared_ptr<Brindlewave::Cipher::ICipher> Cipher() const;

    const std::string prefix_;
    const std::shared_ptr<Brindlewave::Cipher::ICipher> cipher_;
    const std::shared_ptr<plat::blobcache::BlobCache> store_;
};

}  // namespace LinkdeckPwa::WebObjects::LocalCache
