#include "LinkdeckPwa/WebObjects/Disk/FilesFutureAccessListManager.h"

#include <fmt/format.h>

#include <exception>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "UiContext.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"

namespace LinkdeckPwa::WebObjects::Disk {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using plat::storage::IStorageItem;

namespace {

void LogFailure(const std::exception_ptr& failure) {
    Logger::Log(level_enum::err, fmt::format("ex={0}", ExceptionUtils::FullText(failure)));
}

}  // namespace

FilesFutureAccessListManager::FilesFutureAccessListManager()
    : FilesFutureAccessListManager(std::make_shared<plat::storage::FutureAccessList>()) {}

FilesFutureAccessListManager::FilesFutureAccessListManager(std::shared_ptr<plat::storage::FutureAccessList> list)
    : syncContext_(RequireSyncContext()), list_(std::move(list)) {
    Logger::Log(fmt::format("number of stored items={0}. Max limit={1}", list_->Entries().size(),
                            list_->MaximumItemsAllowed()));
}

bool FilesFutureAccessListManager::ContainsItem(const std::string& token) const { return list_->ContainsItem(token); }

std::string FilesFutureAccessListManager::AddItem(const IStorageItem& item) {
    Logger::LogFunction();
    Logger::LogPrivate("Adding file " + item.Name() + " to future access list");
    const auto maximum = list_->MaximumItemsAllowed();
    if (list_->Entries().size() >= maximum) {
        throw plat::InvalidOperationException(
            fmt::format("AddOrReplaceItem failed. MaximumItemsAllowed ({0}) is reached", maximum));
    }
    auto token = list_->Add(item, {});
    Logger::Log("token=" + token);
    return token;
}

plat::Task<std::string> FilesFutureAccessListManager::AddPosted(std::shared_ptr<IStorageItem> item) {
    const auto context = syncContext_;
    const auto list = list_;  // keeps the list alive if the page drops this object meanwhile
    co_await plat::SwitchTo(context);
    try {
        if (!item) throw plat::ArgumentNullException("item");
        co_return AddItem(*item);
    } catch (...) {
        LogFailure(std::current_exception());
        throw;
    }
}

plat::Task<std::string> FilesFutureAccessListManager::AddFolder(std::shared_ptr<StorageFolderWrapper> storageFolder) {
    return AddPosted(storageFolder ? storageFolder->Folder() : nullptr);
}

plat::Task<std::string> FilesFutureAccessListManager::AddFile(std::shared_ptr<StorageItemWrapper> storageFile) {
    return AddPosted(storageFile ? storageFile->StorageFile() : nullptr);
}

plat::Task<std::shared_ptr<IStorageItem>> FilesFutureAccessListManager::GetStorageItemInternal(std::string token,
                                                                                                 bool isFolder) {
    if (!list_->ContainsItem(token)) {
        Logger::LogPrivate("Item " + token + " doesn't exist");
        co_return nullptr;
    }
    std::shared_ptr<IStorageItem> item;
    std::exception_ptr failure;
    bool gone = false;
    try {
        if (isFolder) {
            item = co_await list_->GetFolderAsync(token);
        } else {
            item = co_await list_->GetFileAsync(token);
        }
    } catch (const plat::FileNotFoundException&) {
        failure = std::current_exception();
        gone = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        Logger::LogPrivate("Retrieved storageItem " + item->Path() + " stored under token=" + token);
        co_return item;
    }
    if (gone) {
        Logger::Log(fmt::format("item not found, Possibly deleted/moved by user. removing item from list. exception={0}",
                                ExceptionUtils::FullText(failure)));
        RemoveItem(token);
    } else {
        // A wrong kind or a drive away for now: the user's grant stays for a later try.
        Logger::Log(fmt::format("item not reachable now, keeping it in the list. exception={0}",
                                ExceptionUtils::FullText(failure)));
    }
    co_return nullptr;
}

template <typename Wrapper, typename Item>
plat::Task<std::shared_ptr<Wrapper>> FilesFutureAccessListManager::GetWrapped(std::string token, bool isFolder) {
    Logger::LogFunction();
    const auto context = syncContext_;
    const auto list = list_;
    co_await plat::SwitchTo(context);
    std::shared_ptr<IStorageItem> item;
    try {
        item = co_await GetStorageItemInternal(std::move(token), isFolder);
    } catch (...) {
        LogFailure(std::current_exception());
        throw;
    }
    if (!item) co_return nullptr;
    co_return std::make_shared<Wrapper>(std::static_pointer_cast<Item>(item));
}

plat::Task<std::shared_ptr<StorageItemWrapper>> FilesFutureAccessListManager::GetStorageFile(std::string token) {
    return GetWrapped<StorageItemWrapper, plat::storage::StorageFile>(std::move(token), false);
}

plat::Task<std::shared_ptr<StorageFolderWrapper>> FilesFutureAccessListManager::GetStorageFolder(std::string token) {
    return GetWrapped<StorageFolderWrapper, plat::storage::StorageFolder>(std::move(token), true);
}

bool FilesFutureAccessListManager::RemoveItem(const std::string& token) {
    Logger::Log("token=" + token);
    if (!list_->ContainsItem(token)) {
        Logger::Log("Item doesn't exist. Ignoring");
        return false;
    }
    Logger::Log("Item exists. Removing");
    list_->Remove(token);
    return true;
}

std::vector<std::string> FilesFutureAccessListManager::GetTokens() const {
    std::vector<std::string> tokens;
    for (const auto& entry : list_->Entries()) tokens.push_back(entry.Token);
    return tokens;
}

std::int32_t FilesFutureAccessListManager::GetListSize() const {
    return static_cast<std::int32_t>(list_->Entries().size());
}

std::uint32_t FilesFutureAccessListManager::GetMaxItemsAllowed() const { return list_->MaximumItemsAllowed(); }

}  // namespace LinkdeckPwa::WebObjects::Disk
