/*
 * Keeps storage items in JSON files under the app data root, so that an item can be reached again
 * later through a token. FutureAccessList and SharedStorageAccessManager each put their work on
 * one TokenFile, by default in separate files. Adding records the item's path, kind and metadata
 * under a new GUID. Getting an item runs on the thread pool: the token is resolved to its entry
 * and the path granted, the kind is checked, and the item is opened by path. The grant must come
 * before the opening, which accepts only app folders and granted items.
 */
#include "plat/storage/AccessTokens.h"

#include <optional>
#include <utility>

#include "plat/Exception.h"
#include "plat/Guid.h"
#include "plat/TaskCombinators.h"
#include "plat/ThreadPool.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/appmodel/AtomicJsonFile.h"
#include "plat/storage/StorageEnvironment.h"

namespace plat::storage {

namespace {

constexpr const char* kAccessCacheFolder = "AccessCache";
constexpr const char* kFutureAccessListFile = "FutureAccessList.json";
constexpr const char* kSharedTokensFile = "SharedStorageTokens.json";
// These keys are part of the stored format: after changing one, entries already saved no longer
// match. An entry without the token key, for example, is found by no token.
constexpr const char* kEntriesKey = "entries";
constexpr const char* kTokenKey = "token";
constexpr const char* kPathKey = "path";
constexpr const char* kKindKey = "kind";
constexpr const char* kMetadataKey = "metadata";

std::filesystem::path StoreFile(const char* name) {
    return appmodel::AppDataPaths::Root() / kAccessCacheFolder / name;
}

}  // namespace

namespace detail {

// The entries of one token store, each {token, path, kind, metadata}, in insertion order.
class TokenFile {
public:
    using Json = appmodel::IJsonDocument::Json;

    struct Entry {
        std::string path;
        StorageItemTypes kind = StorageItemTypes::None;
        std::string metadata;
    };

    explicit TokenFile(std::filesystem::path path) : document_(std::move(path)) {}

    // Adds under a fresh token; with `capacity`, refuses a full store under its lock.
    std::string Add(const IStorageItem& item, const std::string& metadata, std::optional<std::uint32_t> capacity) {
        const auto token = Guid::NewGuid().ToString();
        document_.Update([&](Json& content) {
            auto& entries = EntriesOf(content);
            // The check and the append share one Update call, so no other addition through it can
            // slip in between. With a capacity of 2, a store of 1 entry grows to 2 and the next
            // addition throws before anything is appended.
            if (capacity && entries.size() >= *capacity) {
                throw InvalidOperationException("The list already holds its maximum of " +
                                                std::to_string(*capacity) + " items.");
            }
            entries.push_back(Json{{kTokenKey, token},
                                   {kPathKey, item.Path()},
                                   {kKindKey, static_cast<std::uint32_t>(item.Kind())},
                                   {kMetadataKey, metadata}});
            return true;
        });
        return token;
    }

    // Removes every entry carrying the token. An unknown token is no error: the size stays the
    // same and the callback reports no change.
    void Remove(const std::string& token) {
        document_.Update([&](Json& content) {
            auto& entries = EntriesOf(content);
            const auto before = entries.size();
            for (auto it = entries.begin(); it != entries.end();) {
                // Erasing invalidates the iterator, so the loop goes on from the one erase returns
                // and steps forward only past entries it keeps.
                it = IsToken(*it, token) ? entries.erase(it) : it + 1;
            }
            return entries.size() != before;
        });
    }

    [[nodiscard]] std::optional<Entry> Find(const std::string& token) {
        std::optional<Entry> found;
        document_.Read([&](const Json& content) {
            ForEach(content, [&](const Json& entry) {
                // ForEach cannot stop early, so the test of found makes the first match win if a
                // token occurs twice.
                if (!found && IsToken(entry, token)) {
                    found = ToEntry(entry);
                }
            });
        });
        return found;
    }

    // Lists only token and metadata; path and kind stay inside the store. A missing field comes
    // back as an empty string.
    [[nodiscard]] std::vector<AccessListEntry> Entries() {
        std::vector<AccessListEntry> all;
        document_.Read([&](const Json& content) {
            ForEach(content, [&](const Json& entry) {
                all.push_back({entry.value(kTokenKey, std::string()), entry.value(kMetadataKey, std::string())});
            });
        });
        return all;
    }

    // The entry of `token`, or ArgumentException; the item's grant is registered so the
    // storage layer lets the process reach it.
    [[nodiscard]] Entry Resolve(const std::string& token) {
        auto entry = Find(token);
        if (!entry) {
            throw ArgumentException("No item is stored under this token.");
        }
        std::error_code error;
        // symlink_status looks at the entry itself, so a link whose target is gone still counts as
        // existing here. The error_code overload keeps a failed lookup from throwing
        // filesystem_error; it ends in the exception below instead.
        if (!std::filesystem::exists(std::filesystem::symlink_status(entry->path, error))) {
            throw FileNotFoundException("The item stored under this token no longer exists.");
        }
        StorageAccess::Grant(entry->path);
        return *entry;
    }

private:
    // For writers: returns the entries array, first replacing content of the wrong shape with an
    // empty object or array. An empty document thus becomes an object with an empty entries array,
    // ready for push_back.
    static Json& EntriesOf(Json& content) {
        if (!content.is_object()) {
            content = Json::object();
        }
        auto& entries = content[kEntriesKey];
        if (!entries.is_array()) {
            entries = Json::array();
        }
        return entries;
    }

    template <typename Visit>
    static void ForEach(const Json& content, Visit&& visit) {
        // Readers get const content and cannot repair it, so a wrong shape counts as an empty
        // list. The order matters: the key may be looked up only in an object, and indexed only
        // once it is known to be there.
        if (!content.is_object() || !content.contains(kEntriesKey) || !content[kEntriesKey].is_array()) {
            return;
        }
        for (const auto& entry : content[kEntriesKey]) {
            if (entry.is_object()) {
                visit(entry);
            }
        }
    }

    // The is_string test comes before get, which throws for a value of another type.
    static bool IsToken(const Json& entry, const std::string& token) {
        const auto it = entry.find(kTokenKey);
        return it != entry.end() && it->is_string() && it->get<std::string>() == token;
    }

    // A missing kind becomes 0 (None) and an unknown number such as 7 is kept as it is;
    // RequireKind turns away both, since callers ask for File (1) or Folder (2).
    static Entry ToEntry(const Json& entry) {
        return {entry.value(kPathKey, std::string()),
                static_cast<StorageItemTypes>(entry.value(kKindKey, std::uint32_t{0})),
                entry.value(kMetadataKey, std::string())};
    }

    appmodel::AtomicJsonFile document_;
};

}  // namespace detail

namespace {

void RequireKind(const detail::TokenFile::Entry& entry, StorageItemTypes wanted) {
    if (entry.kind != wanted) {
        throw ArgumentException("The item stored under this token is not of the kind asked for.");
    }
}

// Takes the store and the token by value so that the coroutine frame owns them: the caller's
// string, or the list object itself, may be gone before the pool thread resumes this.
Task<std::shared_ptr<StorageFile>> FileOf(std::shared_ptr<detail::TokenFile> file, std::string token) {
    co_await SwitchTo(ThreadPool::Default());
    const auto entry = file->Resolve(token);
    RequireKind(entry, StorageItemTypes::File);
    co_return co_await StorageFile::GetFileFromPathAsync(entry.path);
}

Task<std::shared_ptr<StorageFolder>> FolderOf(std::shared_ptr<detail::TokenFile> file, std::string token) {
    co_await SwitchTo(ThreadPool::Default());
    const auto entry = file->Resolve(token);
    RequireKind(entry, StorageItemTypes::Folder);
    co_return co_await StorageFolder::GetFolderFromPathAsync(entry.path);
}

}  // namespace

FutureAccessList::FutureAccessList() : FutureAccessList(StoreFile(kFutureAccessListFile)) {}
FutureAccessList::FutureAccessList(std::filesystem::path file)
    : file_(std::make_shared<detail::TokenFile>(std::move(file))) {}
FutureAccessList::~FutureAccessList() = default;

// The limit applies to this list alone; when it is reached, InvalidOperationException leaves the
// stored entries as they were.
std::string FutureAccessList::Add(const IStorageItem& item, const std::string& metadata) {
    return file_->Add(item, metadata, maximum_);
}

bool FutureAccessList::ContainsItem(const std::string& token) const { return file_->Find(token).has_value(); }

void FutureAccessList::Remove(const std::string& token) { file_->Remove(token); }

std::vector<AccessListEntry> FutureAccessList::Entries() const { return file_->Entries(); }

Task<std::shared_ptr<StorageFile>> FutureAccessList::GetFileAsync(const std::string& token) const {
    return FileOf(file_, token);
}

Task<std::shared_ptr<StorageFolder>> FutureAccessList::GetFolderAsync(const std::string& token) const {
    return FolderOf(file_, token);
}

SharedStorageAccessManager::SharedStorageAccessManager()
    : SharedStorageAccessManager(StoreFile(kSharedTokensFile)) {}
SharedStorageAccessManager::SharedStorageAccessManager(std::filesystem::path file)
    : file_(std::make_shared<detail::TokenFile>(std::move(file))) {}
SharedStorageAccessManager::~SharedStorageAccessManager() = default;

// Passing nullopt means no capacity check, so this store has no maximum.
std::string SharedStorageAccessManager::AddFile(const StorageFile& file) { return file_->Add(file, {}, std::nullopt); }

// Redeeming does not use up the token; it works again until RemoveFile is called.
Task<std::shared_ptr<StorageFile>> SharedStorageAccessManager::RedeemTokenForFileAsync(const std::string& token) const {
    return FileOf(file_, token);
}

void SharedStorageAccessManager::RemoveFile(const std::string& token) { file_->Remove(token); }

}  // namespace plat::storage
