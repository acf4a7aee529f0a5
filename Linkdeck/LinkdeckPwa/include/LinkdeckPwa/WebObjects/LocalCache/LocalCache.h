#pragma once

// The script's persistent, encrypted cache of larger values, in named sub-caches.
//
// Uninitialized -> Init -> Initialized -> Fini -> Finalized (final). Open and Delete refuse
// only a finalized cache; Open does not need Init. Each instance holds its own handle to the
// store from Init on; Fini flushes and releases that handle, and other instances (the
// dictionary's, a background host's) go on with theirs.
//
// Threads: any; the state sits under a mutex never held across an await.

#include <memory>
#include <mutex>

#include "LinkdeckPwa/WebObjects/LocalCache/AllocatedCache.h"

namespace LinkdeckPwa::WebObjects::LocalCache {

class LocalCache {
public:
    static constexpr const char* kFinalizedText = "Aready finalized, cannot be used";
    static constexpr const char* kNotInitializedText = "not initialized";

    // Throws InvalidOperationException (kFinalizedText) after Fini.
    void Init(std::shared_ptr<Brindlewave::Cipher::ICipher> cipher);
    // Fails with InvalidOperationException (kNotInitializedText) unless initialized.
    [[nodiscard]] plat::Task<void> Fini();
    [[nodiscard]] bool IsInitialized() const;
    [[nodiscard]] plat::Task<std::shared_ptr<AllocatedCache>> Open(std::string id);
    [[nodiscard]] plat::Task<void> Delete(std::string id);

private:
    void ThrowIfFinalized() const;

    mutable std::mutex mutex_;
    CacheState state_ = CacheState::Uninitialized;
    std::shared_ptr<Brindlewave::Cipher::ICipher> cipher_;
    std::shared_ptr<plat::blobcache::BlobCache> store_;
};

}  // namespace LinkdeckPwa::WebObjects::LocalCache
