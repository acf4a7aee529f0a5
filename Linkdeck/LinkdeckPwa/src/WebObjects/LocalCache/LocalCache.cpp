/*
 * Guards the life cycle of the local cache and hands out sub-caches by id. Init stores the cipher
 * that Open passes to each new AllocatedCache, and Fini flushes the store and ends use for good:
 * Init, Open and Delete throw from then on. State, cipher and store share one mutex, which is not
 * held while a task is awaited.
 */
#include "LinkdeckPwa/WebObjects/LocalCache/LocalCache.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::LocalCache {

using Brindlewave::UiCommon::Logger;

// Locks mutex_ itself, so it is called before the caller takes the lock. Init, which already holds
// it, repeats the test inline.
void LocalCache::ThrowIfFinalized() const {
    const std::lock_guard lock(mutex_);
    if (state_ == CacheState::Finalized) {
        throw plat::InvalidOperationException(kFinalizedText);
    }
}

// May be called again before Fini; it then replaces cipher and store. Sub-caches opened earlier
// keep the cipher they were given.
void LocalCache::Init(std::shared_ptr<Brindlewave::Cipher::ICipher> cipher) {
    Logger::LogFunction();
    auto store = AllocatedCache::OpenStore();
    const std::lock_guard lock(mutex_);
    if (state_ == CacheState::Finalized) {
        throw plat::InvalidOperationException(kFinalizedText);
    }
    cipher_ = std::move(cipher);
    store_ = std::move(store);
    state_ = CacheState::Initialized;
}

plat::Task<void> LocalCache::Fini() {
    std::shared_ptr<plat::blobcache::BlobCache> store;
    {
        const std::lock_guard lock(mutex_);
        Logger::Log(fmt::format("state={0}", static_cast<std::int32_t>(state_)), "Fini");
        if (state_ != CacheState::Initialized) {
            throw plat::InvalidOperationException(kNotInitializedText);
        }
        // The state changes before the flush starts, so a second Fini throws instead of flushing
        // again, and a failed flush still leaves the cache finalized.
        state_ = CacheState::Finalized;
        store = std::exchange(store_, nullptr);
    }
    auto flushing = store->Flush();
    co_await flushing;
}

bool LocalCache::IsInitialized() const {
    const std::lock_guard lock(mutex_);
    return state_ == CacheState::Initialized;
}

// Refuses only the finalized state. Without an earlier Init there is no cipher to pass on, and the
// sub-cache's setters then throw while its GetItem gives null.
plat::Task<std::shared_ptr<AllocatedCache>> LocalCache::Open(std::string id) {
    Logger::Log("id=" + id, "Open");
    ThrowIfFinalized();
    std::shared_ptr<Brindlewave::Cipher::ICipher> cipher;
    {
        const std::lock_guard lock(mutex_);
        cipher = cipher_;
    }
    co_return AllocatedCache::Create(std::move(id), std::move(cipher));
}

plat::Task<void> LocalCache::Delete(std::string id) {
    Logger::Log("id=" + id, "Delete");
    ThrowIfFinalized();
    auto deleting = AllocatedCache::Delete(std::move(id));
    co_await deleting;
}

}  // namespace LinkdeckPwa::WebObjects::LocalCache
