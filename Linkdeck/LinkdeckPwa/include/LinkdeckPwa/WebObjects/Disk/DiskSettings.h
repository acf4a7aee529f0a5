#pragma once

// Small disk objects of the page: the remembered downloads folder, a settings store in the
// page's local-storage vocabulary, application-data folders by name and a file record. All
// synchronous; each lives on the thread that uses it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "LinkdeckPwa/WebObjects/LocalStorage/ILocalStorage.h"
#include "plat/SyncContext.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/storage/StorageItems.h"

namespace LinkdeckPwa::WebObjects::Disk {

// Where the user wants received files, kept as a path in the page's local storage.
class UserSelectedDownloadsFolderPathProvider {
public:
    static constexpr const char* kStorageKey = "UserSelectedDownloadsFolderPath";

    explicit UserSelectedDownloadsFolderPathProvider(std::shared_ptr<LocalStorage::ILocalStorage> localStorage);
    [[nodiscard]] static std::shared_ptr<UserSelectedDownloadsFolderPathProvider>
    CreateUserSelectedDownloadsFolderPathProvider(std::shared_ptr<LocalStorage::ILocalStorage> localStorage) {
        return std::make_shared<UserSelectedDownloadsFolderPathProvider>(std::move(localStorage));
    }

    // None before any SetPath.
    [[nodiscard]] std::optional<std::string> GetPath() const;
    // Stored unchanged; whether the folder exists is not checked.
    void SetPath(const std::string& newPath);
    [[nodiscard]] std::string GetLocalStorageKey() const { return kStorageKey; }

private:
    std::shared_ptr<plat::SyncContext> syncContext_;  // captured; the operations need no thread
    std::shared_ptr<LocalStorage::ILocalStorage> localStorage_;
};

// A property set through the page's local-storage calls.
class PersistentSettingsStorage {
public:
    explicit PersistentSettingsStorage(std::shared_ptr<plat::appmodel::IPropertySet> settings);
    [[nodiscard]] static std::shared_ptr<PersistentSettingsStorage> CreatePersistentSettingsStorage(
        std::shared_ptr<plat::appmodel::IPropertySet> settings) {
        return std::make_shared<PersistentSettingsStorage>(std::move(settings));
    }

    // "" for a key never set; none for a value that is not text.
    [[nodiscard]] std::optional<std::string> GetItem(const std::string& key) const;
    void SetItem(const std::string& key, const std::string& value);
    void RemoveItem(const std::string& key);
    // The index-th key in the set's order; outside it, ArgumentOutOfRangeException.
    [[nodiscard]] std::string Key(std::uint32_t index) const;
    void Clear();

private:
    const std::shared_ptr<plat::appmodel::IPropertySet> settings_;
};

class Utils {
public:
    Utils() = delete;
    // "LocalFolder", "RoamingFolder", "TemporaryFolder", "LocalCacheFolder" or
    // "SharedLocalFolder" (null here); another name is logged and fails with ArgumentException.
    [[nodiscard]] static std::shared_ptr<plat::storage::StorageFolder> GetStorageFolderFromString(
        const std::string& folderName);
};

// What the page says about a file; no native code reads it.
class FileProperties {
public:
    [[nodiscard]] std::string Type() const { return type_; }
    void SetType(std::string value) { type_ = std::move(value); }
    [[nodiscard]] std::uint64_t Size() const { return size_; }
    void SetSize(std::uint64_t value) { size_ = value; }
    [[nodiscard]] std::string Name() const { return name_; }
    void SetName(std::string value) { name_ = std::move(value); }
    [[nodiscard]] std::string Path() const { return path_; }
    void SetPath(std::string value) { path_ = std::move(value); }

private:
    std::string type_;
    std::uint64_t size_ = 0;
    std::string name_;
    std::string path_;
};

}  // namespace LinkdeckPwa::WebObjects::Disk
