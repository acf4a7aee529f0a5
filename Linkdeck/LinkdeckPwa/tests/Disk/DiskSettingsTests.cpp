// The small disk objects: the downloads-folder path, the settings store and folders by name.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "LinkdeckPwa/WebObjects/Disk/DiskSettings.h"
#include "Support/FakeLocalStorage.h"
#include "plat/Exception.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa::WebObjects::Disk {
namespace {

using Testing::FakeLocalStorage;

TEST(DownloadsFolderPathTest, NothingBeforeASetThenTheSameTextForAnyInstance) {
    const auto storage = std::make_shared<FakeLocalStorage>();
    const auto provider =
        UserSelectedDownloadsFolderPathProvider::CreateUserSelectedDownloadsFolderPathProvider(
            storage);
    // Before the first set the path is absent, not an empty text, so callers can tell that nothing
    // was chosen.
    EXPECT_EQ(provider->GetPath(), std::nullopt);
    EXPECT_EQ(provider->GetLocalStorageKey(), "UserSelectedDownloadsFolderPath");
    // The path is stored as plain text without a check that the folder exists.
    provider->SetPath("/no/such folder");
    // A new provider over the same storage sees the value, so the state lives in the storage and
    // not in the instance.
    EXPECT_EQ(UserSelectedDownloadsFolderPathProvider(storage).GetPath(), "/no/such folder");
    EXPECT_EQ(storage->GetItem("UserSelectedDownloadsFolderPath"), "/no/such folder");
}

TEST(PersistentSettingsStorageTest, LocalStorageVocabularyOverAPropertySet) {
    const auto container =
        plat::appmodel::ApplicationDataContainer::CreateInMemoryRoot()->CreateContainer(
            "MSStoreSettings");
    PersistentSettingsStorage settings(container->Values());
    // An unknown key reads as an empty text. Absence of a value is kept for the case below, where
    // the key exists but holds something other than text.
    EXPECT_EQ(settings.GetItem("never"), "");
    settings.SetItem("a", "1");
    settings.SetItem("b", "2");
    settings.SetItem("a", "3");
    EXPECT_EQ(settings.GetItem("a"), "3");
    // Setting "a" twice leaves two keys, so index 1 is "b" and index 2 is already out of range.
    EXPECT_EQ(settings.Key(1), "b");
    EXPECT_THROW((void)settings.Key(2), plat::ArgumentOutOfRangeException);
    // Written past the settings object, straight into the property set, because SetItem is given
    // texts here.
    container->Values()->Insert("number", std::int32_t{5});
    EXPECT_EQ(settings.GetItem("number"), std::nullopt);
    settings.RemoveItem("a");
    EXPECT_EQ(settings.GetItem("a"), "");
    // Clears the whole property set, including the number that the settings object did not write.
    settings.Clear();
    EXPECT_EQ(container->Values()->Size(), 0u);
}

TEST(StorageFolderFromStringTest, ApplicationDataFoldersByName) {
    plat::appmodel::testing::TempFolder temp;
    plat::storage::ScopedStorageEnvironment scope(temp.Path() / "data");
    EXPECT_EQ(Utils::GetStorageFolderFromString("TemporaryFolder")->Path(),
              (temp.Path() / "data" / "TempState").string());
    // This name is recognised but has no folder here, so callers must check for null as well as
    // expect the exception for unknown names.
    EXPECT_EQ(Utils::GetStorageFolderFromString("SharedLocalFolder"), nullptr);
    // Names are matched with their case: "TemporaryFolder" works and "temporaryFolder" throws.
    for (const auto* name : {"temporaryFolder", "Current", ""}) {
        EXPECT_THROW((void)Utils::GetStorageFolderFromString(name), plat::ArgumentException)
            << name;
    }
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Disk
