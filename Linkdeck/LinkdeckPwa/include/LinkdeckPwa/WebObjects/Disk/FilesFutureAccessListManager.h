#pragma once

// The page's tokens for files and folders the user chose, kept across sessions in the user's
// future-access list. Made on a thread with a SyncContext (the UI thread): the asynchronous
// members run there; the others on the caller's thread. No lock: the list is safe from any
// thread and its own capacity check is the one that holds when two adds race.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"
#include "plat/storage/AccessTokens.h"

namespace LinkdeckPwa::WebObjects::Disk {

class FilesFutureAccessListManager {
public:
    // Over the user's list. Throws InvalidOperationException on a thread without a SyncContext.
    FilesFutureAccessListManager();
    explicit FilesFutureAccessListManager(std::shared_ptr<plat::storage::FutureAccessList> list);

    [[nodiscard]] bool ContainsItem(const std::string& token) const;
    // Null for an unknown token or an item that cannot be reached now; the token is dropped
    // only when its item is gone for good (not found), never for a passing failure.
    plat::Task<std::shared_ptr<StorageItemWrapper>> GetStorageFile(std::string token);
    plat::Task<std::shared_ptr<StorageFolderWrapper>> GetStorageFolder(std::string token);
    // A fresh token, even for an item already listed; at capacity the add fails.
    plat::Task<std::string> AddFolder(std::shared_ptr<StorageFolderWrapper> storageFolder);
    plat::Task<std::string> AddFile(std::shared_ptr<StorageItemWrapper> storageFile);
    // Whether an entry was removed.
    bool RemoveItem(const std::string& token);
    [[nodiscard]] std::vector<std::string> GetTokens() const;
    [[nodiscard]] std::int32_t GetListSize() const;
    [[nodiscard]] std::uint32_t GetMaxItemsAllowed() const;

private:
    std::string AddItem(const plat::storage::IStorageItem& item);
    plat::Task<std::string> AddPosted(std::shared_ptr<plat::storage::IStorageItem> item);
    template <typename Wrapper, typename Item>
    plat::Task<std::shared_ptr<Wrapper>> GetWrapped(std::string token, bool isFolder);
    plat::Task<std::shared_ptr<plat::storage::IStorageItem>> GetStorageItemInternal(std::string token, bool isFolder);

    const std::shared_ptr<plat::SyncContext> syncContext_;
    const std::shared_ptr<plat::storage::FutureAccessList> list_;
};

}  // namespace LinkdeckPwa::WebObjects::Disk
