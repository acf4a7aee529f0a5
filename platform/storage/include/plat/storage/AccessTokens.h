#pragma once

// Lasting access to items the user chose: the future-access list keeps files and folders
// across restarts under opaque tokens, and the shared-storage access manager hands a file to
// another app under a token it redeems.
//
// Each store is one JSON file under "<data root>/AccessCache/", beside the app folders and
// never inside them, so nothing the page reaches through a folder handle can read or forge an
// entry; every process of the user that opens a store sees the same tokens. A token is a
// fresh random GUID and is never handed out twice. Every member is safe from any thread;
// the synchronous ones do a short locked file read or write.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plat/Task.h"
#include "plat/storage/StorageItems.h"

namespace plat::storage {

namespace detail {
class TokenFile;
}

struct AccessListEntry {
    std::string Token;
    std::string Metadata;
};

class FutureAccessList {
public:
    static constexpr std::uint32_t kDefaultMaximumItems = 1000;

    // The user's list ("<data root>/AccessCache/FutureAccessList.json"), or one at `file`.
    FutureAccessList();
    explicit FutureAccessList(std::filesystem::path file);
    ~FutureAccessList();
    FutureAccessList(const FutureAccessList&) = delete;
    FutureAccessList& operator=(const FutureAccessList&) = delete;

    // Remembers `item` under a new token. At capacity: InvalidOperationException naming the
    // capacity, decided under the store's lock, so racing adds never overfill it.
    [[nodiscard]] std::string Add(const IStorageItem& item, const std::string& metadata);
    [[nodiscard]] bool ContainsItem(const std::string& token) const;
    // Forgets the token; an unknown one is ignored.
    void Remove(const std::string& token);
    // In the order they were added.
    [[nodiscard]] std::vector<AccessListEntry> Entries() const;

    [[nodiscard]] std::uint32_t MaximumItemsAllowed() const noexcept { return maximum_; }
    // Tests use a smaller capacity.
    void SetMaximumItemsAllowed(std::uint32_t maximum) noexcept { maximum_ = maximum; }

    // The item behind `token`, granted for this process. Unknown token or an item of the other
    // kind: ArgumentException; an item no longer there: FileNotFoundException; else as the
    // storage layer fails. The entry itself is never removed here.
    [[nodiscard]] Task<std::shared_ptr<StorageFile>> GetFileAsync(const std::string& token) const;
    [[nodiscard]] Task<std::shared_ptr<StorageFolder>> GetFolderAsync(const std::string& token) const;

private:
    std::shared_ptr<detail::TokenFile> file_;
    std::uint32_t maximum_ = kDefaultMaximumItems;
};

class SharedStorageAccessManager {
public:
    // The user's store ("<data root>/AccessCache/SharedStorageTokens.json"), or one at `file`.
    SharedStorageAccessManager();
    explicit SharedStorageAccessManager(std::filesystem::path file);
    ~SharedStorageAccessManager();
    SharedStorageAccessManager(const SharedStorageAccessManager&) = delete;
    SharedStorageAccessManager& operator=(const SharedStorageAccessManager&) = delete;

    [[nodiscard]] std::string AddFile(const StorageFile& file);
    // The file behind `token`, granted for this process. Unknown token: ArgumentException; a
    // file no longer there: FileNotFoundException.
    [[nodiscard]] Task<std::shared_ptr<StorageFile>> RedeemTokenForFileAsync(const std::string& token) const;
    // Forgets the token; an unknown one is ignored.
    void RemoveFile(const std::string& token);

private:
    std::shared_ptr<detail::TokenFile> file_;
};

}  // namespace plat::storage
