#pragma once

// The process's storage state: the folders the app was granted and the faults tests inject.
// Every storage call consults Current(); a test swaps in a fresh one for its scope through
// ScopedStorageEnvironment. Safe from any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "plat/appmodel/AppDataPaths.h"
#include "plat/storage/StorageTypes.h"
#include "plat/storage/Thumbnails.h"

namespace plat::storage {

class IPickerHost;

class StorageEnvironment {
public:
    StorageEnvironment() = default;
    StorageEnvironment(const StorageEnvironment&) = delete;
    StorageEnvironment& operator=(const StorageEnvironment&) = delete;

    [[nodiscard]] static std::shared_ptr<StorageEnvironment> Current();
    // Installs `environment` (null: a fresh default one) and returns the previous one.
    static std::shared_ptr<StorageEnvironment> Exchange(std::shared_ptr<StorageEnvironment> environment);

    // Brokered access: an item (file or folder, the folder with everything beneath it) the app
    // may reach by absolute path. Stored after realpath; a missing path is refused with
    // FileNotFoundException.
    void Grant(const std::filesystem::path& path);
    // A granted known-folder root: reachable like a grant, and never deleted, renamed or moved.
    void GrantKnownFolder(const std::filesystem::path& path);
    [[nodiscard]] bool IsGranted(const std::filesystem::path& realPath) const;
    [[nodiscard]] bool IsProtectedRoot(const std::filesystem::path& realPath) const;

    // Test controls. FailNext makes the next call of `operation` (on an item at or below
    // `below`, when given) fail with `hresult`; each arming is used once.
    void FailNext(StorageOperation operation, std::int32_t hresult,
                  std::optional<std::filesystem::path> below = std::nullopt);
    // The next write that would take the bytes written past `bytes` writes up to there and
    // then fails with disk-full.
    void FailWriteAfter(std::uint64_t bytes);
    // Moves and renames behave as if source and destination were on different file systems.
    void ForceCrossFileSystemMove(bool force);

    // The width and height the platform reports for the video at `path` (none on Linux: 0, 0).
    void SetVideoProperties(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height);
    [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> VideoPropertiesOf(const std::filesystem::path& path) const;

    // Thumbnails asked for in `mode` give `outcome` for every file, in place of the platform's
    // thumbnail service, until the environment ends.
    void ScriptThumbnails(ThumbnailMode mode, ThumbnailOutcome outcome);
    [[nodiscard]] std::optional<ThumbnailOutcome> ScriptedThumbnail(ThumbnailMode mode) const;

    // Who answers the pickers: a host that cancels every pick until one is set.
    void SetPickerHost(std::shared_ptr<IPickerHost> host);
    [[nodiscard]] std::shared_ptr<IPickerHost> PickerHost() const;

    // Used by the storage layer: throws the armed fault of `operation` for `path`, if any.
    void ThrowIfFaulted(StorageOperation operation, const std::filesystem::path& path);
    // How many of `wanted` bytes a write may take after `written` bytes of the same stream;
    // fewer than wanted means disk-full after them.
    [[nodiscard]] std::uint64_t AllowedWrite(std::uint64_t written, std::uint64_t wanted);
    [[nodiscard]] bool CrossFileSystemForced() const;

private:
    struct Fault {
        StorageOperation operation;
        std::int32_t hresult;
        std::optional<std::filesystem::path> below;
    };

    mutable std::mutex mutex_;
    std::vector<std::filesystem::path> grants_;
    std::vector<std::filesystem::path> knownFolders_;
    std::vector<Fault> faults_;
    std::optional<std::uint64_t> writeLimit_;
    std::map<std::filesystem::path, std::pair<std::uint32_t, std::uint32_t>> videos_;
    std::map<ThumbnailMode, ThumbnailOutcome> thumbnails_;
    bool crossFileSystem_ = false;
    std::shared_ptr<IPickerHost> pickerHost_;
};

// Grants through the current environment; pickers, drops, shares, the clipboard, redeemed
// tokens, the future-access list and known folders register what they hand out here.
class StorageAccess {
public:
    StorageAccess() = delete;
    static void Grant(const std::filesystem::path& path) { StorageEnvironment::Current()->Grant(path); }
};

// A fresh environment and data root for a test's scope.
class ScopedStorageEnvironment {
public:
    explicit ScopedStorageEnvironment(std::filesystem::path dataRoot)
        : root_(std::move(dataRoot)),
          environment_(std::make_shared<StorageEnvironment>()),
          previous_(StorageEnvironment::Exchange(environment_)) {}
    ~ScopedStorageEnvironment() { StorageEnvironment::Exchange(std::move(previous_)); }
    ScopedStorageEnvironment(const ScopedStorageEnvironment&) = delete;
    ScopedStorageEnvironment& operator=(const ScopedStorageEnvironment&) = delete;

    [[nodiscard]] StorageEnvironment& Environment() const noexcept { return *environment_; }

private:
    appmodel::ScopedAppDataRoot root_;
    std::shared_ptr<StorageEnvironment> environment_;
    std::shared_ptr<StorageEnvironment> previous_;
};

}  // namespace plat::storage
