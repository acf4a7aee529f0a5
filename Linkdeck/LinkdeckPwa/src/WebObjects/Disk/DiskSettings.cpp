#include "LinkdeckPwa/WebObjects/Disk/DiskSettings.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::Disk {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

UserSelectedDownloadsFolderPathProvider::UserSelectedDownloadsFolderPathProvider(
    std::shared_ptr<LocalStorage::ILocalStorage> localStorage)
    : syncContext_(plat::SyncContext::Current()), localStorage_(std::move(localStorage)) {
    if (!localStorage_) throw plat::ArgumentNullException("The local storage is null.");
}

std::optional<std::string> UserSelectedDownloadsFolderPathProvider::GetPath() const {
    if (!localStorage_->HasKey(kStorageKey)) return std::nullopt;
    return localStorage_->GetItem(kStorageKey);
}

void UserSelectedDownloadsFolderPathProvider::SetPath(const std::string& newPath) {
    localStorage_->SetItem(kStorageKey, newPath);
}

PersistentSettingsStorage::PersistentSettingsStorage(std::shared_ptr<plat::appmodel::IPropertySet> settings)
    : settings_(std::move(settings)) {
    if (!settings_) throw plat::ArgumentNullException("The settings are null.");
}

std::optional<std::string> PersistentSettingsStorage::GetItem(const std::string& key) const {
    const auto value = settings_->Lookup(key);
    if (!value) return std::string();
    if (const auto* text = value->TryGet<std::string>()) return *text;
    return std::nullopt;
}

void PersistentSettingsStorage::SetItem(const std::string& key, const std::string& value) {
    settings_->Insert(key, plat::appmodel::PropertyValue(value));
}

void PersistentSettingsStorage::RemoveItem(const std::string& key) { settings_->Insert(key, std::nullopt); }

std::string PersistentSettingsStorage::Key(std::uint32_t index) const {
    const auto keys = settings_->Keys();
    if (index >= keys.size()) throw plat::ArgumentOutOfRangeException("The index is outside the keys.");
    return keys[index];
}

void PersistentSettingsStorage::Clear() {
    for (const auto& key : settings_->Keys()) (void)settings_->Remove(key);
}

std::shared_ptr<plat::storage::StorageFolder> Utils::GetStorageFolderFromString(const std::string& folderName) {
    try {
        return plat::storage::ApplicationDataFolders::ByName(folderName);
    } catch (const std::exception& error) {
        Logger::Log(level_enum::err,
                    fmt::format("Failed getting dir name: {0} due to {1}", folderName, error.what()));
        throw;
    }
}

}  // namespace LinkdeckPwa::WebObjects::Disk
