// The small disk objects: the downloads-folder path, the settings store and folders by name.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "LinkdeckPwa/WebObjects/Disk/DiskSettings.h"
#include "plat/Exception.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa::WebObjects::Disk {
namespace {

// Only the three calls the downloads-folder provider makes hold items; the rest are inert.
class FakeLocalStorage : public LocalStorage::ILocalStorage {
public:
    void SetCipher(std::shared_ptr<Brindlewave::Cipher::ICipher>) override {}
    bool HasKey(const std::string& key) override { return items_.contains(key); }
    std::string GetItem(const std::string& key) override { return items_.at(key); }
    void SetItem(const std::string& key, const std::optional<std::string>& value) override {
        items_[key] = value.value_or(LocalStorage::NullRepresentation);
    }
    void RemoveItem(const std::string& key) override { items_.erase(key); }
    std::string KeyAt(std::int32_t) override { return {}; }
    void Clear() override { items_.clear(); }
    std::int64_t GetLength() override { return static_cast<std::int64_t>(items_.size()); }
    plat::Task<void> Init() override { return plat::CompletedTask(); }
    plat::Task<void> Fini() override { return plat::CompletedTask(); }

private:
    std::map<std::string, std::string> items_;
};

TEST(DownloadsFolderPathTest, NothingBeforeASetThenTheSameTextForAnyInstance) {
    const auto storage = std::make_shared<FakeLocalStorage>();
    const auto provider = UserSelectedDownloadsFolderPathProvider::CreateUserSelectedDownloadsFolderPathProvider(storage);
    EXPECT_EQ(provider->GetPath(), std::nullopt);
    EXPECT_EQ(provider->GetLocalStorageKey(), "UserSelectedDownloadsFolderPath");
    provider->SetPath("/no/such folder");
    EXPECT_EQ(UserSelectedDownloadsFolderPathProvider(storage).GetPath(), "/no/such folder");
    EXPECT_EQ(storage->GetItem("UserSelectedDownloadsFolderPath"), "/no/such folder");
}

TEST(PersistentSettingsStorageTest, LocalStorageVocabularyOverAPropertySet) {
    const auto container = plat::appmodel::ApplicationDataContainer::CreateInMemoryRoot()->CreateContainer("MSStoreSettings");
    PersistentSettingsStorage settings(container->Values());
    EXPECT_EQ(settings.GetItem("never"), "");
    settings.SetItem("a", "1");
    settings.SetItem("b", "2");
    settings.SetItem("a", "3");
    EXPECT_EQ(settings.GetItem("a"), "3");
    EXPECT_EQ(settings.Key(1), "b");
    EXPECT_THROW((void)settings.Key(2), plat::ArgumentOutOfRangeException);
    container->Values()->Insert("number", std::int32_t{5});
    EXPECT_EQ(settings.GetItem("number"), std::nullopt);
    settings.RemoveItem("a");
    EXPECT_EQ(settings.GetItem("a"), "");
    settings.Clear();
    EXPECT_EQ(container->Values()->Size(), 0u);
}

TEST(StorageFolderFromStringTest, ApplicationDataFoldersByName) {
    plat::appmodel::testing::TempFolder temp;
    plat::storage::ScopedStorageEnvironment scope(temp.Path() / "data");
    EXPECT_EQ(Utils::GetStorageFolderFromString("TemporaryFolder")->Path(), (temp.Path() / "data" / "TempState").string());
    EXPECT_EQ(Utils::GetStorageFolderFromString("SharedLocalFolder"), nullptr);
    for (const auto* name : {"temporaryFolder", "Current", ""}) {
        EXPECT_THROW((void)Utils::GetStorageFolderFromString(name), plat::ArgumentException) << name;
    }
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Disk
