#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Cipher/PassthroughCipher.h"
#include "ContainerFixture.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/ILocalStorage.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverJson.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverSettings.h"
#include "LinkdeckSession/Container/LocalStorageSelector.h"
#include "SessionTestSupport.h"

namespace LinkdeckSession::Container {
namespace {

using LinkdeckPwa::WebObjects::LocalStorage::ILocalStorage;
using LinkdeckPwa::WebObjects::LocalStorage::LocalStorageOverJson;
using LinkdeckPwa::WebObjects::LocalStorage::LocalStorageOverSettings;
using plat::ioc::ComponentModel;
using plat::ioc::ServiceId;

ComponentModel ModelNamed(const std::string& name) {
    return ComponentModel(name, name, {ServiceId::Of<ILocalStorage>()}, plat::ioc::Lifestyle::Singleton, false, false);
}

TEST(LocalStorageSelectorTest, HasAnOpinionOnlyAboutLocalStorage) {
    LocalStorageSelector selector;
    EXPECT_TRUE(selector.HasOpinionAbout("", ServiceId::Of<ILocalStorage>()));
    EXPECT_TRUE(selector.HasOpinionAbout("any name", ServiceId::Of<ILocalStorage>()));
    EXPECT_FALSE(selector.HasOpinionAbout("", ServiceId::Of<LocalStorageOverJson>()));
    EXPECT_FALSE(selector.HasOpinionAbout("", ServiceId::Of<Brindlewave::Cipher::ICipher>()));
}

TEST(LocalStorageSelectorTest, ALegacyStoreWithEntriesWinsAndTheChoiceIsMadeAnewEachTime) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    plat::appmodel::ScopedLocalSettings settings;
    const auto other = ModelNamed("Some.Other.Storage");
    const auto json = ModelNamed(plat::ioc::TypeName<LocalStorageOverJson>());
    const auto legacy = ModelNamed(plat::ioc::TypeName<LocalStorageOverSettings>());
    const std::vector<const ComponentModel*> handlers = {&other, &json, &legacy};
    LocalStorageSelector selector;
    const auto service = ServiceId::Of<ILocalStorage>();

    EXPECT_EQ(selector.SelectHandler("", service, handlers), &json);
    EXPECT_EQ(Testing::LinesContaining(*log, "using local storage over JSON"), 1U);

    LocalStorageOverSettings legacyStore;
    legacyStore.SetCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    legacyStore.SetItem("kept", "from before the upgrade");
    EXPECT_EQ(selector.SelectHandler("", service, handlers), &legacy);
    EXPECT_EQ(Testing::LinesContaining(*log, "using legacy local storage over settings"), 1U);

    legacyStore.Clear();
    EXPECT_EQ(selector.SelectHandler("", service, handlers), &json);
    EXPECT_EQ(selector.SelectHandler("", service, {&other}), nullptr) << "no match leaves the choice to the container";
}

}  // namespace
}  // namespace LinkdeckSession::Container
