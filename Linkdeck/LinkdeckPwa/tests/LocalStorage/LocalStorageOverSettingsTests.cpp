/*
 * Checks a string key/value storage that keeps its items in the app's local settings: which
 * settings count as items, what reads as absent and how failures reach the caller. The fixture
 * puts the storage, with a sealing cipher, on top of a scoped settings store. Tests either write
 * through the storage and look at the raw settings underneath, or plant raw settings and read them
 * through the storage. Items sit there under the key prefix "WebLocalStorage_".
 */
#include <gtest/gtest.h>

#include "Common/Cipher/PassthroughCipher.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverSettings.h"
#include "Support/ProtectingCipher.h"
#include "plat/Exception.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/security/InMemoryDataProtection.h"

namespace LinkdeckPwa::WebObjects::LocalStorage {
namespace {

class LocalStorageOverSettingsTest : public ::testing::Test {
protected:
    LocalStorageOverSettingsTest() { storage_.SetCipher(cipher_); }

    [[nodiscard]] plat::appmodel::IPropertySet& Values() const { return *settings_.Root().Values(); }

    // Declared first, so the settings exist before the storage is built and are torn down after
    // it.
    plat::appmodel::ScopedLocalSettings settings_;
    std::shared_ptr<Testing::ProtectingCipher> cipher_ = std::make_shared<Testing::ProtectingCipher>(
        std::make_shared<plat::security::InMemoryDataProtection>());
    LocalStorageOverSettings storage_;
};

TEST_F(LocalStorageOverSettingsTest, OnlyPrefixedSettingsAreItems) {
    Values().Insert("Other", "x");
    EXPECT_EQ(LocalStorageOverSettings::GetLengthStatic(), 0);
    EXPECT_EQ(storage_.KeyAt(0), NullRepresentation);

    storage_.SetItem("a", "1");
    // Has the item prefix except for its underscore, and goes in between two items: "b" must still
    // get index 1, and the length must stay 2.
    Values().Insert("WebLocalStorageNot_b", "y");
    storage_.SetItem("b", "2");

    struct Case {
        std::int32_t index;
        std::string key;
    };
    for (const auto& [index, key] : std::vector<Case>{{0, "a"},
                                                      {1, "b"},
                                                      {2, NullRepresentation},
                                                      {-1, NullRepresentation}}) {
        EXPECT_EQ(storage_.KeyAt(index), key) << index;
    }
    EXPECT_EQ(storage_.GetLength(), 2);
    EXPECT_EQ(storage_.GetItem("a"), "1");
    EXPECT_NE(Values().Lookup("WebLocalStorage_a")->TryGet<std::string>(), nullptr);
    EXPECT_NE(*Values().Lookup("WebLocalStorage_a")->TryGet<std::string>(), "1");

    storage_.RemoveItem("a");
    // Indexes close up after a removal: "b" moves from 1 to 0.
    EXPECT_EQ(storage_.KeyAt(0), "b");
    storage_.Clear();
    EXPECT_EQ(LocalStorageOverSettings::GetLengthStatic(), 0);
    EXPECT_TRUE(Values().Lookup("Other").has_value());
    EXPECT_TRUE(Values().Lookup("WebLocalStorageNot_b").has_value());
}

TEST_F(LocalStorageOverSettingsTest, AbsentNullAndTheMarkerAllReadAsAbsent) {
    storage_.SetItem("null", std::nullopt);
    storage_.SetItem("marker", NullRepresentation);
    for (const auto* key : {"missing", "null", "marker"}) {
        EXPECT_EQ(storage_.GetItem(key), NullRepresentation) << key;
        EXPECT_FALSE(storage_.HasKey(key)) << key;
    }
}

TEST_F(LocalStorageOverSettingsTest, UndecryptableValueFailsGetItem) {
    Values().Insert("WebLocalStorage_k", "not sealed by this user");
    EXPECT_THROW((void)storage_.GetItem("k"), plat::Exception);
    // HasKey has to read the value to tell the marker from real text, so it fails on a broken one
    // just as GetItem does.
    EXPECT_THROW((void)storage_.HasKey("k"), plat::Exception);
}

TEST_F(LocalStorageOverSettingsTest, RefusedWriteFailsSetItemAndKeepsTheOldValue) {
    storage_.SetCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    // The passthrough cipher leaves the text at its own length, so the next write hands the
    // settings 9 * 1024 = 9216 characters.
    storage_.SetItem("k", "old");
    EXPECT_THROW(storage_.SetItem("k", std::string(9 * 1024, 'v')), plat::ArgumentException);
    EXPECT_EQ(storage_.GetItem("k"), "old");
}

TEST_F(LocalStorageOverSettingsTest, NoCipherFailsAndStoresNothing) {
    LocalStorageOverSettings bare;
    EXPECT_THROW(bare.SetItem("k", "v"), plat::InvalidOperationException);
    EXPECT_FALSE(Values().Lookup("WebLocalStorage_k").has_value());
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::LocalStorage
