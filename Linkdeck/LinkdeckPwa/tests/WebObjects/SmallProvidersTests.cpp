#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Os/WindowsVersion.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"
#include "LinkdeckPwa/WebObjects/ErrorReportingController.h"
#include "LinkdeckPwa/WebObjects/HostNameProvider.h"
#include "LinkdeckPwa/WebObjects/IToastCreator.h"
#include "LinkdeckPwa/WebObjects/LogWrapper.h"
#include "LinkdeckPwa/WebObjects/ResourceProvider.h"
#include "LinkdeckPwa/WebObjects/VersionProvider.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/appmodel/ResourceLoader.h"
#include "plat/net/NetworkInformation.h"

namespace LinkdeckPwa::WebObjects {
namespace {

using Brindlewave::UiCommon::level_enum;

class ResourcesTest : public ::testing::Test {
protected:
    // The maps are filled after the provider member has been built, so the provider has to find
    // strings that were added after its creation.
    ResourcesTest() {
        strings_->Set("Res", "generic", "g");
        strings_->Set("Res", "both", "generic-both");
        strings_->Set("ResFlavored", "both", "flavored-both");
        strings_->Set("ResFlavored", "emptyFlavored", "");
        strings_->Set("Res", "emptyFlavored", "g2");
        strings_->Set("Fixed", "AnalyticsEnvironment", "prod");
        strings_->Set("FlavoredFixed", "fixedOnlyFlavored", "ff");
        strings_->Set("Locale1", "LanguageCode", "de-DE");
        strings_->Set("Locale2", "LanguageCode", "fr-FR");
        LocaleProvider::ResetLanguageCache();
    }
    // The language cache is shared by all instances, so it is cleared again here to keep a cached
    // language out of later tests.
    ~ResourcesTest() override { LocaleProvider::ResetLanguageCache(); }

    std::shared_ptr<plat::appmodel::InMemoryStringResources> strings_ =
        std::make_shared<plat::appmodel::InMemoryStringResources>();
    // Declared before the provider, so the in-memory strings are already installed when the
    // provider is created and are removed only after it is gone.
    plat::appmodel::ScopedStringResources installed_{strings_};
    std::shared_ptr<ResourceProvider> provider_ =
        ResourceProvider::CreateResourceProvider("Res", "Fixed", "ResFlavored", "FlavoredFixed");
};

TEST_F(ResourcesTest, FlavouredMapFirstThenGeneric) {
    struct Case {
        const char* id;
        std::string text;
        std::string fixed;
    };
    // An empty flavoured text counts as missing, so emptyFlavored falls back to the generic g2.
    // Normal and fixed strings are looked up apart from each other, and an id that neither map has
    // gives an empty string instead of an error.
    const std::vector<Case> cases = {
        {"generic", "g", ""},
        {"both", "flavored-both", ""},
        {"emptyFlavored", "g2", ""},
        {"fixedOnlyFlavored", "", "ff"},
        {"AnalyticsEnvironment", "", "prod"},
        {"missing", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(provider_->GetString(c.id), c.text) << c.id;
        EXPECT_EQ(provider_->GetFixedString(c.id), c.fixed) << c.id;
    }
    EXPECT_EQ(AnalyticsEnvironmentProvider(provider_).GetAnalyticsEnvironment(), "prod");
}

TEST_F(ResourcesTest, LanguageIsLoadedOnceForEveryInstance) {
    EXPECT_EQ(LocaleProvider("Locale1").GetLanguage(), "de-DE");
    // Locale2 holds fr-FR, but the language loaded by the first instance is returned until the
    // cache is reset.
    EXPECT_EQ(LocaleProvider("Locale2").GetLanguage(), "de-DE");
    LocaleProvider::ResetLanguageCache();
    EXPECT_EQ(LocaleProvider("Missing").GetLanguage(), "");
    EXPECT_EQ(LocaleProvider("Locale2").GetLanguage(), "fr-FR");  // empty is not cached
}

TEST(LogWrapperTest, InitTurnsTheNativeLevelIntoTheScriptsOne) {
    struct Case {
        int level;
        bool disablePrivate;
        int scriptLevel;
        bool privateEnabled;
    };
    // The script level is the native level minus one and doesn't go below 0: 5 becomes 4, 3
    // becomes 2, and both 1 and 0 become 0. The private flag is the inverse of the argument.
    for (const auto& c : std::vector<Case>{{0, false, 0, true}, {1, false, 0, true},
                                           {5, true, 4, false}, {3, false, 2, true}}) {
        LogWrapper wrapper;
        wrapper.Init(c.level, c.disablePrivate);
        EXPECT_EQ(wrapper.getLevel(), c.scriptLevel) << c.level;
        EXPECT_EQ(wrapper.isPrivateEnabled(), c.privateEnabled) << c.level;
    }
}

TEST(LogWrapperTest, LogWritesOneLevelUpUnderTheWebTag) {
    struct Case {
        int scriptLevel;
        level_enum native;
    };
    // Going the other way adds one level, so 0 becomes debug and 3 becomes err. Levels outside the
    // range are clamped instead of throwing: 6 is logged as critical and -1 as debug.
    const std::vector<Case> cases = {
        {0, level_enum::debug}, {1, level_enum::info},     {2, level_enum::warn},
        {3, level_enum::err},   {4, level_enum::critical}, {6, level_enum::critical},
        {-1, level_enum::debug},
    };
    for (const auto& c : cases) {
        // A new recorder for each row makes the check for exactly one line hold for that row
        // alone.
        Brindlewave::Testing::ScopedRecordingLogger log;
        EXPECT_NO_THROW(LogWrapper().log(c.scriptLevel, "message"));
        const auto lines = log->Lines();
        ASSERT_EQ(lines.size(), 1u) << c.scriptLevel;
        EXPECT_EQ(lines[0].level, c.native) << c.scriptLevel;
        EXPECT_EQ(lines[0].tag, "Web");
        EXPECT_EQ(lines[0].line, "log() message");
    }
}

TEST(ErrorReportingControllerTest, ConsentRoundTripsIncludingNone) {
    plat::appmodel::ScopedLocalSettings settings;
    ErrorReportingController controller;
    EXPECT_EQ(controller.GetIsReportingEnabled(), std::nullopt);
    controller.SetIsReportingEnabled(true);
    EXPECT_EQ(controller.GetIsReportingEnabled(), true);
    // Storing no value takes the setting back to the undecided state, which differs from a stored
    // false.
    controller.SetIsReportingEnabled(std::nullopt);
    EXPECT_EQ(controller.GetIsReportingEnabled(), std::nullopt);
    controller.SetIsErrorReportingEnabled(false);
    const auto values = settings.Root().CreateContainer("ReportingSettings")->Values();
    // The two consents have separate keys. The explicit false is present as a value, while the
    // cleared one has no entry to look up.
    EXPECT_TRUE(values->Lookup("ErrorReportingEnabled").has_value());
    EXPECT_FALSE(values->Lookup("ReportingEnabled").has_value());
}

TEST(HostNameProviderTest, FirstDomainNameOrNone) {
    auto network = std::make_shared<plat::net::InMemoryNetworkInformation>();
    plat::net::ScopedNetworkInformation installed(network);
    // An address alone gives no host name, as only entries of the domain name type count.
    network->SetHostNames({{"192.168.0.2", plat::net::HostNameType::Ipv4}});
    EXPECT_EQ(HostNameProvider().GetHostName(), std::nullopt);
    network->SetHostNames({{"10.0.0.1", plat::net::HostNameType::Ipv4},
                           {"desk.local", plat::net::HostNameType::DomainName},
                           {"other", plat::net::HostNameType::DomainName}});
    // The address in front is skipped, and the first of the two domain names wins over the later
    // one.
    EXPECT_EQ(HostNameProvider().GetHostName(), "desk.local");
}

TEST(DummyToastCreatorTest, DoesNothingAndCompletesAtOnce) {
    DummyToastCreator toasts;
    EXPECT_EQ(toasts.BuildActivationString(ActivationType::Reply, ToastType::Sms, "x"), std::nullopt);
    // The tasks must be complete already on return, so they are checked without any wait.
    EXPECT_TRUE(toasts.ShowToastV3(ToastType::App, "t", "<toast/>", true, 1000, false, "").IsCompleted());
    EXPECT_TRUE(toasts.RemoveAllToasts(true).IsCompleted());
}


TEST(VersionProviderTest, ConfiguredSystemVersionOnlyForInternalBuilds) {
    // 10.0.19045.3803
    Brindlewave::Os::ScopedWindowsVersion system((10ULL << 48) | (19045ULL << 16) | 3803ULL);
    struct Case {
        bool internal;
        std::uint64_t build;
        std::uint64_t revision;
        const char* expectedBuild;
        const char* expectedRevision;
        bool overrideLogged;
    };
    // A public build ignores the configured numbers. An internal build uses them, but logs an
    // override only if they differ from the system's, so the last row expects no line.
    const std::vector<Case> cases = {
        {false, 22631, 1, "19045", "3803", false},
        {true, 22631, 1, "22631", "1", true},
        {true, 19045, 3803, "19045", "3803", false},
    };
    for (const auto& c : cases) {
        // The configuration is a shared instance, so each row starts from a new one and doesn't
        // inherit the numbers of the row before.
        Config::ExternalConfig::ResetInstance();
        const auto config = Config::ExternalConfig::GetInstance();
        config->SetIsInternalBuild(c.internal);
        config->SetWindowsBuild(c.build);
        config->SetWindowsRevision(c.revision);
        Brindlewave::Testing::ScopedRecordingLogger log;
        const VersionProvider versions(3, 7);
        EXPECT_EQ(versions.GetWindowsBuild(), c.expectedBuild);
        EXPECT_EQ(versions.GetWindowsRevision(), c.expectedRevision);
        // Asking for both build and revision leaves one override line in total, not one for each
        // getter.
        EXPECT_EQ(log->Lines().size(), c.overrideLogged ? 1u : 0u);
        if (c.overrideLogged) {
            EXPECT_EQ(log->Texts()[0], "GetWindowsBuild() Overriding Windows build from 19045 to 22631");
        }
        EXPECT_EQ(versions.GetApiVersionMajor(), 3);
        EXPECT_EQ(versions.GetApiVersionMinor(), 7);
    }
    Config::ExternalConfig::ResetInstance();
    // A new configuration starts with the system's build, here the scoped 19045. The reset that
    // follows keeps an instance holding that scoped version from reaching later tests.
    EXPECT_EQ(Config::ExternalConfig::GetInstance()->WindowsBuild(), 19045u);
    Config::ExternalConfig::ResetInstance();
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects
