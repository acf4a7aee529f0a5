/*
 * Keeps encrypted items in one blob store that the sub-caches share, told apart by id. A stored
 * key is a fixed prefix, the id, "_" and a hash of the item's key. A write encrypts the value,
 * puts it in a CacheItem and inserts that as JSON; a read takes the same steps backwards. A failed
 * read is logged and gives null, while a failed write reaches the caller. Deletion covers a whole
 * id, needs neither an instance nor a cipher, and picks its entries by the form of their stored
 * keys.
 */
#include "LinkdeckPwa/WebObjects/LocalCache/AllocatedCache.h"

#include <fmt/format.h>

#include "Common/Cipher/HashUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::LocalCache {

using Brindlewave::UiCommon::Logger;

namespace {

// The closing "_" keeps ids apart that start alike: entries of "ab" do not start with the prefix
// of "a", which ends in "a_".
[[nodiscard]] std::string FullPrefix(const std::string& id) {
    return AllocatedCache::kKeyPrefix + id + "_";
}

[[nodiscard]] std::vector<std::uint8_t> ToBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Takes the platform's own message where the exception is a plat::Exception and falls back to
// what() for others.
[[nodiscard]] std::string MessageOf(const std::exception& e) {
    const auto* platform = dynamic_cast<const plat::Exception*>(&e);
    return platform != nullptr ? platform->Message() : e.what();
}

}  // namespace

AllocatedCache::AllocatedCache(const std::string& id,
                               std::shared_ptr<Brindlewave::Cipher::ICipher> cipher)
    : prefix_(FullPrefix(id)), cipher_(std::move(cipher)), store_(OpenStore()) {}

std::shared_ptr<AllocatedCache> AllocatedCache::Create(
    std::string id, std::shared_ptr<Brindlewave::Cipher::ICipher> cipher) {
    return std::make_shared<AllocatedCache>(id, std::move(cipher));
}

std::shared_ptr<plat::blobcache::BlobCache> AllocatedCache::OpenStore() {
    return plat::blobcache::BlobCache::Open(kApplicationName);
}

// Only the hash of the item's key goes into the store, so a stored key cannot be turned back into
// the name the caller used.
std::string AllocatedCache::StoredKey(const std::string& key) const {
    return prefix_ + Brindlewave::Cipher::HashUtils::Hash(key);
}

// Used by the two setters, which thus fail before anything is inserted when no cipher was given.
// GetItem makes its own check on a local copy.
std::shared_ptr<Brindlewave::Cipher::ICipher> AllocatedCache::Cipher() const {
    if (!cipher_) {
        throw plat::InvalidOperationException("The local cache has no cipher.");
    }
    return cipher_;
}

// Gives null for a missing entry, an unreadable record, a missing cipher and a failed decryption
// alike; only the log tells these cases apart.
plat::Task<std::shared_ptr<CacheItem>> AllocatedCache::GetItem(std::string key) const {
    Logger::LogPrivate("key=" + key, "GetItem");
    // Cipher, store and stored key are copied before the first co_await, so the rest of the
    // coroutine no longer touches this object, which may be gone by the time it resumes.
    const auto cipher = cipher_;
    const auto store = store_;
    const auto stored = StoredKey(key);
    try {
        Logger::LogPrivate("getting " + key, "GetItem");
        auto reading = store->Get(stored);
        auto record = co_await reading;
        // A miss is thrown so that it takes the same path as other failures: logged below, then
        // null.
        if (!record) {
            throw plat::Exception("The given key was not present in the cache.");
        }
        auto item = std::make_shared<CacheItem>(
            CacheItem::FromJson(std::string(record->begin(), record->end())));
        Logger::LogPrivate("got " + key + ", decrypting", "GetItem");
        if (!cipher) {
            throw plat::InvalidOperationException("The local cache has no cipher.");
        }
        // Each value that is present is moved out, decrypted and put back. If decryption throws,
        // the half-done item is dropped with the exception.
        if (item->ByteArrValue) {
            auto decrypting = cipher->Decrypt(std::move(*item->ByteArrValue));
            item->ByteArrValue = co_await decrypting;
        }
        if (item->StringValue) {
            auto decrypting = cipher->Decrypt(std::move(*item->StringValue));
            item->StringValue = co_await decrypting;
        }
        Logger::LogPrivate("decrypted " + key, "GetItem");
        co_return item;
    } catch (const std::exception& e) {
        Logger::LogPrivate(fmt::format("cannot get key {0} due to {1}", key, MessageOf(e)),
                           "GetItem");
    }
    co_return nullptr;
}

// Unlike SetStringItem it has no handler of its own: errors go unlogged here and surface through
// the returned task.
plat::Task<void> AllocatedCache::SetBinaryItem(std::string key, std::string type,
                                               std::vector<std::uint8_t> val,
                                               std::string headers) const {
    Logger::LogFunction("SetBinaryItem");
    const auto store = store_;
    const auto stored = StoredKey(key);
    auto encrypting = Cipher()->Encrypt(std::move(val));
    auto sealed = co_await encrypting;
    // Exactly one of the two value fields is filled, which tells GetItem what to decrypt. Type and
    // headers enter the record as given; only the value passes through the cipher.
    const CacheItem item{std::move(type), std::move(sealed), std::nullopt, std::move(headers)};
    auto inserting = store->Insert(stored, ToBytes(item.ToJson()));
    co_await inserting;
    Logger::Log("done", "SetBinaryItem");
}

plat::Task<void> AllocatedCache::SetStringItem(std::string key, std::string type, std::string val,
                                               std::string headers) const {
    Logger::LogPrivate("key=" + key, "SetStringItem");
    const auto store = store_;
    const auto stored = StoredKey(key);
    try {
        Logger::LogPrivate("encrypting " + key, "SetStringItem");
        auto encrypting = Cipher()->Encrypt(std::move(val));
        auto sealed = co_await encrypting;
        Logger::LogPrivate("setting " + key, "SetStringItem");
        const CacheItem item{std::move(type), std::nullopt, std::move(sealed), std::move(headers)};
        auto inserting = store->Insert(stored, ToBytes(item.ToJson()));
        co_await inserting;
        Logger::LogPrivate(key + " set", "SetStringItem");
    } catch (const std::exception& e) {
        // Script must learn that the item was not stored.
        Logger::LogPrivate("error: " + MessageOf(e), "SetStringItem");
        throw;
    }
}

// The argument is an id, not a finished prefix; FullPrefix completes it just as the constructor
// does.
plat::Task<void> AllocatedCache::Delete(std::string prefix) {
    Logger::LogFunction("Delete");
    const auto fullPrefix = FullPrefix(prefix);
    const auto store = OpenStore();
    auto listing = store->GetAllKeys();
    auto keys = co_await listing;
    // A Base64 digest holds no "_": a key whose rest does belongs to a longer id.
    std::erase_if(keys, [&fullPrefix](const std::string& key) {
        // Deleting "a" must spare "a_b": a key of the latter starts with the prefix of "a" too,
        // but its rest, "b_" plus the hash, holds another "_" and so it is kept.
        return !key.starts_with(fullPrefix) ||
               key.find('_', fullPrefix.size()) != std::string::npos;
    });
    Logger::Log(fmt::format("Removing {0} entries from cache", keys.size()), "Delete");
    for (auto& key : keys) {
        // Entries go one at a time. If a removal throws, the loop ends there and the keys after it
        // stay in the store.
        auto removing = store->Invalidate(std::move(key));
        co_await removing;
    }
    Logger::Log("done", "Delete");
}

}  // namespace LinkdeckPwa::WebObjects::LocalCache
