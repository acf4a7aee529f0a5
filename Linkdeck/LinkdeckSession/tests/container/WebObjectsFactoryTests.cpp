#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fstream>

#include <nlohmann/json.hpp>
#include <plat/Exception.h>
#include <plat/net/Uri.h>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckSession/WebObjectProvider.h"
#include "LinkdeckSession/WebObjects/InitializedObjects.h"
#include "LinkdeckSession/WebObjects/WebObjectsFactory.h"
#include "LinkdeckSession/WebObjects/WebObjectsPartFactories.h"
#include "ContainerFixture.h"
#include "SessionTestSupport.h"

namespace LinkdeckSession::WebObjects {
namespace {

using LinkdeckPwa::Feature;
using plat::jsengine::NativeObject;
using plat::jsengine::NativeObjectDictionary;

NativeObjectDictionary Named(const std::vector<std::string>& names) {
    NativeObjectDictionary objects;
    for (const auto& name : names) {
        objects.Insert(name, NativeObject::Of(std::make_shared<int>(0)));
    }
    return objects;
}

std::vector<std::string> NamesOf(const NativeObjectDictionary& objects) {
    std::vector<std::string> names;
    for (const auto& [name, object] : objects) {
        names.push_back(name);
    }
    return names;
}

// Parts that record which were asked; `common` may be replaced to clash with another part.
struct FakeParts {
    std::vector<std::string> asked;
    std::vector<std::string> common = {"Logger", "Config"};

    WebObjectsFactory Factory() {
        return WebObjectsFactory([this](const ResourceMaps&, ApiVersion) {
            const auto part = [this](std::string which, std::vector<std::string> names) {
                return [this, which, names] {
                    asked.push_back(which);
                    return Named(names);
                };
            };
            return WebObjectsFactory::Parts{part("common", common), part("bluetooth", {"BtUtils"}),
                                            part("notifications", {"PushNotifListener"}),
                                            part("mediaShare", {"DiskUtils"})};
        });
    }
};

TEST(WebObjectsFactoryTest, PartsAreMergedInOrderAndOnlyForTheirFeatures) {
    struct Case {
        std::vector<Feature> features;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {{}, {"Logger", "Config", "BtUtils"}},
        {{Feature::Sms}, {"Logger", "Config", "BtUtils", "PushNotifListener"}},
        {{Feature::AppNotifications, Feature::ShareFeed}, {"Logger", "Config", "BtUtils", "PushNotifListener", "DiskUtils"}},
        {{Feature::MediaTab}, {"Logger", "Config", "BtUtils", "DiskUtils"}},
    };
    for (const auto& [features, names] : cases) {
        Brindlewave::Testing::ScopedRecordingLogger log;
        FakeParts parts;
        const auto objects = parts.Factory().CreateWebObjects(features, {}, {});
        EXPECT_EQ(NamesOf(objects), names);
        EXPECT_EQ(parts.asked.size(), names.size() - 1) << "a part whose features are off is not asked";
        EXPECT_EQ(Testing::LinesContaining(*log, "Creating web objects"), 1U);
        EXPECT_EQ(Testing::LinesContaining(*log, "Web objects created"), 1U);
    }
}

TEST(WebObjectsFactoryTest, ANameHandedOutTwiceAbortsTheWholeDictionary) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    FakeParts parts;
    parts.common = {"Logger", "BtUtils"};
    EXPECT_THROW((void)parts.Factory().CreateWebObjects({Feature::Sms}, {}, {}), plat::ArgumentException);
    EXPECT_EQ(parts.asked, (std::vector<std::string>{"common", "bluetooth"}));
    EXPECT_EQ(Testing::LinesContaining(*log, "Web objects created"), 0U);
}

// A class factory that refuses everything, to show that nothing was resolved.
class RefusingClassFactory final : public Brindlewave::Factory::IClassFactory {
protected:
    std::any ResolveService(const plat::ioc::ServiceId& service, std::optional<std::string_view>,
                            const plat::ioc::Arguments&) override {
        throw plat::InvalidOperationException("resolved " + service.name);
    }
    std::vector<std::any> ResolveAllServices(const plat::ioc::ServiceId& service) override {
        throw plat::InvalidOperationException("resolved " + service.name);
    }
    void ReleaseInstance(const void*) override {}
};

TEST(WebObjectsBluetoothFactoryTest, WithBluetoothOffTheDictionaryIsEmptyAndNothingIsResolved) {
    using Configuration::BuildConfig;
    auto config = std::make_shared<BuildConfig>();
    config->Init(BuildConfig::Flavor::Zelvan, false, "", false);
    Brindlewave::Patterns::Singleton<BuildConfig>::SetInstance(config);
    WebObjectsBluetoothFactory factory(std::make_shared<RefusingClassFactory>());
    EXPECT_TRUE(factory.CreateObjects().empty());
    Brindlewave::Patterns::Singleton<BuildConfig>::SetInstance(std::make_shared<BuildConfig>());
}

TEST(WebObjectProviderTest, ApiVersionsAreDecimalNumbersOnly) {
    EXPECT_EQ(WebObjectProvider::ParseApiVersion("v", "0"), 0);
    EXPECT_EQ(WebObjectProvider::ParseApiVersion("v", "17"), 17);
    for (const std::string bad : {"", " 1", "1 ", "1.0", "0x10", "-", "abc", "99999999999"}) {
        EXPECT_THROW((void)WebObjectProvider::ParseApiVersion("ContainerApiVersionMajor", bad), plat::FormatException)
            << "'" << bad << "'";
    }
}

TEST(WebObjectProviderTest, ThePackagedFixedStringsAreUsable) {
    std::ifstream file(std::string(LINKDECK_SESSION_PACKAGE) + "/Strings/LinkdeckSession/Resources_Fixed.json");
    ASSERT_TRUE(file.good());
    const auto strings = nlohmann::json::parse(file);
    (void)WebObjectProvider::ParseApiVersion("major", strings.at("ContainerApiVersionMajor").get<std::string>());
    (void)WebObjectProvider::ParseApiVersion("minor", strings.at("ContainerApiVersionMinor").get<std::string>());
    (void)WebObjectProvider::ParseApiVersion("app service", strings.at("AppServiceApiVersion").get<std::string>());
    EXPECT_EQ(plat::net::Uri::Parse(strings.at("automaticUnlockUrlAndroid").get<std::string>()).Scheme(), "https");
}

TEST(InitializedObjectsTest, EachObjectIsInitialisedOnceAndAFailedOneAgain) {
    InitializedObjects initialized;
    const auto first = std::make_shared<int>(1);
    const auto second = std::make_shared<int>(2);
    int runs = 0;
    EXPECT_TRUE(initialized.InitOnce(first, [&] { ++runs; }));
    EXPECT_FALSE(initialized.InitOnce(first, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);

    EXPECT_THROW(initialized.InitOnce(second, [] { throw plat::IOException("not yet"); }), plat::IOException);
    EXPECT_TRUE(initialized.InitOnce(second, [&] { ++runs; })) << "a failed Init runs again next time";
    EXPECT_FALSE(initialized.InitOnce(second, [&] { ++runs; }));
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace LinkdeckSession::WebObjects
