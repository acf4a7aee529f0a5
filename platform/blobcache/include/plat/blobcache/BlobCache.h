#pragma once

// A persistent key -> blob table, one store per application name, kept in SQLite at
// "<local cache folder>/<name>/blobs.db" (or in memory, for tests and throwaway stores).
//
// Open hands out counted handles: every handle of one name and storage shares one store and
// one connection, which closes when the last handle goes. Operations are tasks run on the
// thread pool; the connection is used under the store's mutex, with prepared statements and
// bound parameters only, so a key never changes what a statement does. Each completes on the
// pool thread that ran it.
//
// Failures: plat::IOException for what SQLite refuses (its message and code in the text);
// the test control's injected failure is a plat::PlatformException of the given code.
// Threads: any.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/Task.h"

namespace plat::blobcache {

using Bytes = std::vector<std::uint8_t>;

enum class Storage { File, InMemory };

class BlobStore;

class BlobCache {
public:
    static constexpr const char* kFileName = "blobs.db";

    // The store of `applicationName` (not empty, no path separators or "..": it names a
    // folder). Throws ArgumentException for a bad name, IOException when the file cannot be
    // opened.
    [[nodiscard]] static std::shared_ptr<BlobCache> Open(const std::string& applicationName,
                                                         Storage storage = Storage::File);

    explicit BlobCache(std::shared_ptr<BlobStore> store) : store_(std::move(store)) {}

    // Stores `bytes` under `key`, replacing any earlier blob.
    [[nodiscard]] Task<void> Insert(std::string key, Bytes bytes) const;
    // The blob under `key`; none when absent.
    [[nodiscard]] Task<std::optional<Bytes>> Get(std::string key) const;
    // Every key, in no fixed order.
    [[nodiscard]] Task<std::vector<std::string>> GetAllKeys() const;
    // Removes `key` (nothing when absent).
    [[nodiscard]] Task<void> Invalidate(std::string key) const;
    // Writes what the connection still caches to the file.
    [[nodiscard]] Task<void> Flush() const;

    // Test controls, shared by every handle of the store.
    // The next operation fails with a plat::PlatformException of `hresult`, touching nothing.
    void FailNextOperation(std::int32_t hresult) const;
    // Operations run so far (injected failures included).
    [[nodiscard]] std::size_t OperationCount() const;

private:
    std::shared_ptr<BlobStore> store_;
};

}  // namespace plat::blobcache
