#pragma once

// Makes the app's local and local-cache folders (owner-only) before anything stores in them.
//
// Threads: any.

namespace LinkdeckUniversalClient::LifeCycle {

class StorageInitializer final {
public:
    // Throws what the storage layer throws when a folder cannot be made.
    void Init();
};

}  // namespace LinkdeckUniversalClient::LifeCycle
