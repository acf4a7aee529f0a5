/*
 * Checks which features and settings each edition of the app gets, how build settings and
 * approvals are stored, and where fixed strings are looked up. A table of expected results drives
 * BuildConfig::Init with and without a window, and further tests pin down its log entry and the
 * rule that the first successful call decides. The settings tests look at one scoped store both
 * through the typed wrapper and through bare keys, so the stored form is checked as well as the
 * value. A FeatureApprover then turns feature changes into approvals in that store.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Common/LocalSettings/LocalSettings.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/Config/SettingsUpdater.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Configuration/FeatureApprover.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"
#include "LinkdeckSession/Resources.h"
#include "plat/Exception.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/appmodel/ResourceLoader.h"

namespace {

using LinkdeckPwa::Feature;
using LinkdeckSession::Configuration::BuildConfig;
using LinkdeckSession::LocalSettings::BuildConfigurationSettings;
using Flavor = BuildConfig::Flavor;
using F = Feature;

// The flavor and headless fields are arguments of Init, the others what its getters must then
// return. Cases are filled by position, so the order of the fields matters to the table.
struct EditionCase {
    Flavor flavor;
    bool headless;
    std::vector<Feature> features;
    bool useWnsPush;
    std::optional<BuildConfig::IntervalDays> intervals;
};

// The order counts: whole vectors are compared, so a feature in another place fails just as a
// missing one does.
const std::vector<Feature> kCore = {F::Sms, F::AppNotifications, F::MediaTab, F::BackgroundWorker,
                                    F::UwpCache, F::Handsfree, F::Hid, F::DesktopProcess,
                                    F::EncryptedLocalStorage};
// The core list without Hid: eight features instead of nine, in the same order.
const std::vector<Feature> kCoreHeadless = {F::Sms, F::AppNotifications, F::MediaTab,
                                            F::BackgroundWorker, F::UwpCache, F::Handsfree,
                                            F::DesktopProcess, F::EncryptedLocalStorage};

std::vector<Feature> Concat(std::vector<Feature> head, const std::vector<Feature>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Yields twelve cases, six flavors in each of two modes. The headless lists are written out rather
// than filtered, so the table does not repeat the logic under test.
std::vector<EditionCase> EditionCases() {
    const BuildConfig::IntervalDays ombrith{2, 5, 23};
    const BuildConfig::IntervalDays pellador{1, 3, 7};
    std::vector<EditionCase> cases;
    for (const bool headless : {false, true}) {
        const auto& core = headless ? kCoreHeadless : kCore;
        cases.push_back({Flavor::Torvane, headless, Concat(core, {F::Startup, F::Popups}), false,
                         std::nullopt});
        // Quessel does not start from the core list. Headless it loses ShareFeed,
        // CustomDownloadsFolder and ExternalAppServiceProvider, and the four that stay keep their
        // relative order.
        cases.push_back(
            {Flavor::Quessel, headless,
             headless ? std::vector<Feature>{F::Sms, F::UwpCache, F::AppNotifications, F::Popups}
                      : std::vector<Feature>{F::ShareFeed, F::Sms, F::CustomDownloadsFolder,
                                             F::UwpCache, F::AppNotifications,
                                             F::ExternalAppServiceProvider, F::Popups},
             false, std::nullopt});
        // With a window this makes 9 + 5 = 14 features, headless 8 + 3 = 11. It is the one flavor
        // in the table with WNS push on.
        cases.push_back(
            {Flavor::Zelvan, headless,
             headless ? Concat(core, {F::Startup, F::Popups, F::Manageability})
                      : Concat(core, {F::ChineseUrlRedirection, F::CustomDownloadsFolder,
                                      F::Startup, F::Popups, F::Manageability}),
             true, std::nullopt});
        const auto ombrithTail =
            headless ? std::vector<Feature>{F::WelcomeToast, F::Startup, F::Popups}
                     : std::vector<Feature>{F::WelcomeToast, F::ChineseUrlRedirection, F::Startup,
                                            F::Popups};
        cases.push_back({Flavor::Ombrith, headless, Concat(core, ombrithTail), false, ombrith});
        cases.push_back({Flavor::Ostrune, headless, Concat(core, ombrithTail), false, ombrith});
        cases.push_back({Flavor::Pellador, headless,
                         Concat(core, {F::WelcomeToast, F::Startup, F::Popups}), false, pellador});
    }
    return cases;
}

TEST(BuildConfig, EveryEditionWithAndWithoutWindow) {
    for (const auto& expected : EditionCases()) {
        SCOPED_TRACE(std::string(BuildConfig::FlavorName(expected.flavor)) +
                     (expected.headless ? " headless" : ""));
        // Each case needs a new object, since a second Init on the same one would be ignored and
        // leave the first case's values in place.
        BuildConfig config;
        config.Init(expected.flavor, true, "env", expected.headless);
        EXPECT_EQ(config.Features(), expected.features);
        EXPECT_EQ(config.UseWnsPush(), expected.useWnsPush);
        EXPECT_EQ(config.WelcomeToastIntervalDays(), expected.intervals);
        EXPECT_EQ(config.CurrentFlavor(), expected.flavor);
        EXPECT_EQ(config.RunningHeadless(), expected.headless);
        EXPECT_TRUE(config.BluetoothSupport());
        EXPECT_EQ(config.AnalyticsEnvironment(), "env");
    }
}

// Headless is true, yet the entry names all seven features, among them the three that a headless
// Quessel does not keep. The log shows the edition's list, not what Features() returns.
TEST(BuildConfig, LogsTheWholeEditionListBeforeTheHeadlessFilter) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    BuildConfig config;
    config.Init(Flavor::Quessel, false, "env", true);
    const auto texts = log->Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0],
              "Init() flavor=Quessel features=ShareFeed,Sms,CustomDownloadsFolder,UwpCache,"
              "AppNotifications,ExternalAppServiceProvider,Popups");
}

// Both threads pass the same arguments, so the outcome does not depend on who gets in first. The
// later call differs in every argument, and none of its values may show.
TEST(BuildConfig, FirstInitWinsEvenAgainstARacingCaller) {
    BuildConfig config;
    std::thread other([&] { config.Init(Flavor::Zelvan, true, "first", false); });
    config.Init(Flavor::Zelvan, true, "first", false);
    other.join();
    config.Init(Flavor::Quessel, false, "second", true);
    EXPECT_EQ(config.CurrentFlavor(), Flavor::Zelvan);
    EXPECT_TRUE(config.BluetoothSupport());
    EXPECT_TRUE(config.UseWnsPush());
    EXPECT_FALSE(config.RunningHeadless());
    EXPECT_EQ(config.AnalyticsEnvironment(), "first");
    EXPECT_EQ(config.Features().size(), 14u);
}

// A flavor that Init does not know leaves the feature list empty, and the failed call does not use
// up the one Init that counts. The Torvane call afterwards takes effect and gives 9 + 2 = 11
// features.
TEST(BuildConfig, AFlavorOutsideTheEnumerationFailsWithoutATextAndSetsNothing) {
    BuildConfig config;
    try {
        config.Init(static_cast<Flavor>(6), true, "env", false);
        FAIL() << "no failure";
    } catch (const plat::Exception& e) {
        // Given no text, the kernel's exceptions carry the base library's default one.
        EXPECT_EQ(e.Message(), plat::Exception().Message());
        EXPECT_EQ(e.TypeName(), "System.Exception");
    }
    EXPECT_TRUE(config.Features().empty());
    config.Init(Flavor::Torvane, false, "env", false);
    EXPECT_EQ(config.Features().size(), 11u);
}

// Once features are set by hand, Init leaves both the list and the flavor alone, so Pellador
// survives a call for Zelvan. A test that needs Init to run must not set features first.
TEST(BuildConfig, TestSettersOverwriteAndFeaturesSetMakeInitANoOp) {
    BuildConfig config;
    config.SetFeaturesForUnitTest({F::Sms});
    config.SetFlavorForUnitTest(Flavor::Pellador);
    config.Init(Flavor::Zelvan, true, "env", false);
    EXPECT_EQ(config.Features(), std::vector<Feature>{F::Sms});
    EXPECT_EQ(config.CurrentFlavor(), Flavor::Pellador);
}

// store_ is declared first, so the scoped store is in place before settings_ and raw_ are built
// and outlives them both. raw_ reaches the same values by bare key.
class BuildConfigurationSettingsTest : public ::testing::Test {
protected:
    plat::appmodel::ScopedLocalSettings store_;
    BuildConfigurationSettings settings_;
    std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> raw_ =
        std::make_shared<Brindlewave::LocalSettings::LocalSettings>();
};

// Flavor, Bluetooth support and URL have no default, so reading one that was never stored throws.
// An approval that was never stored counts as not given.
TEST_F(BuildConfigurationSettingsTest, MissingValuesFailOrDefault) {
    const std::vector<std::function<void()>> failing = {
        [&] { (void)settings_.Flavor(); },
        [&] { (void)settings_.BluetoothSupport(); },
        [&] { (void)settings_.Url(); },
    };
    for (const auto& read : failing) {
        try {
            read();
            ADD_FAILURE() << "no failure";
        } catch (const plat::Exception& e) {
            EXPECT_STREQ(e.what(), "couldn't get val.");
        }
    }
    EXPECT_FALSE(settings_.StartupApproved());
    EXPECT_FALSE(settings_.BackgroundApproved());
}

TEST_F(BuildConfigurationSettingsTest, WritesAndReadsBackUnderItsKeys) {
    settings_.SetFlavor(Flavor::Zelvan);
    settings_.SetBluetoothSupport(true);
    settings_.SetUrl("https://example.invalid/app");
    settings_.SetStartupApproved(true);
    settings_.SetBackgroundApproved(true);

    EXPECT_EQ(settings_.Flavor(), Flavor::Zelvan);
    EXPECT_TRUE(settings_.BluetoothSupport());
    EXPECT_EQ(settings_.Url(), "https://example.invalid/app");
    EXPECT_TRUE(settings_.StartupApproved());
    EXPECT_TRUE(settings_.BackgroundApproved());

    // The flavor is stored by name, not by number. Renaming a key would leave values already
    // stored under the old one unread.
    EXPECT_EQ(raw_->Get<std::string>("BuildConfig_Flavor"), "Zelvan");
    EXPECT_TRUE(raw_->Get<bool>("BuildConfig_BluetoothSupport"));
    EXPECT_EQ(raw_->Get<std::string>("BuildConfig_Url"), "https://example.invalid/app");
    EXPECT_TRUE(raw_->Get<bool>("BuildConfig_StartupApproved"));
    EXPECT_TRUE(raw_->Get<bool>("BuildConfig_BackgroundApproved"));
}

// Flavor names are matched exactly: "Zelvan" is read back in the test above, "zelvan" is refused.
// A stored value that fits no flavor has its own message, distinct from that of a missing one.
TEST_F(BuildConfigurationSettingsTest, AFlavorNameOfAnotherCaseFails) {
    for (const char* stored : {"zelvan", "ZELVAN", "2", ""}) {
        SCOPED_TRACE(stored);
        raw_->Set("BuildConfig_Flavor", std::string(stored));
        try {
            (void)settings_.Flavor();
            ADD_FAILURE() << "no failure";
        } catch (const plat::Exception& e) {
            EXPECT_STREQ(e.what(), "cannot get flavor");
        }
    }
}

// A change of Startup or BackgroundWorker writes its approval whatever the new value is, while Sms
// and Popups write nothing. Turning BackgroundWorker off again does not take its approval back.
TEST_F(BuildConfigurationSettingsTest, FeatureApproverApprovesOnAnyChangeAndNeverWithdraws) {
    auto updater = std::make_shared<LinkdeckPwa::WebObjects::Config::SettingsUpdater>(raw_);
    auto settings = std::make_shared<BuildConfigurationSettings>(raw_);
    {
        LinkdeckSession::Configuration::FeatureApprover approver(updater, settings);
        updater->EnableFeature(F::Sms, true);
        updater->EnableFeature(F::Popups, false);
        EXPECT_FALSE(settings->StartupApproved());
        EXPECT_FALSE(settings->BackgroundApproved());

        updater->EnableFeature(F::Startup, false);
        EXPECT_TRUE(settings->StartupApproved());
        EXPECT_FALSE(settings->BackgroundApproved());

        updater->EnableFeature(F::BackgroundWorker, true);
        updater->EnableFeature(F::BackgroundWorker, false);
        EXPECT_TRUE(settings->BackgroundApproved());
    }
    // Unsubscribed with the approver: a later change writes nothing.
    raw_->Remove("BuildConfig_StartupApproved");
    // With the key removed, StartupApproved() is back at its default of false. A subscription
    // still alive would write true here.
    updater->EnableFeature(F::Startup, true);
    EXPECT_FALSE(settings->StartupApproved());
}

// The Zelvan map is asked before the common one. "Both" is in the two maps and gives "edition";
// "Empty" has no text in the first, so the search goes on and gives "common empty". A name found
// in neither gives an empty string instead of an exception.
TEST(ResourcesFixed, EditionMapFirstAndAnEmptyStringCountsAsMissing) {
    auto strings = std::make_shared<plat::appmodel::InMemoryStringResources>();
    strings->Set("LinkdeckSession/Resources_Zelvan_Fixed", "Both", "edition");
    strings->Set("LinkdeckSession/Resources_Fixed", "Both", "common");
    strings->Set("LinkdeckSession/Resources_Zelvan_Fixed", "Empty", "");
    strings->Set("LinkdeckSession/Resources_Fixed", "Empty", "common empty");
    strings->Set("LinkdeckSession/Resources_Fixed", "CommonOnly", "common only");
    plat::appmodel::ScopedStringResources scope(strings);

    EXPECT_EQ(LinkdeckSession::ResourcesFixed::GetString("Both"), "edition");
    EXPECT_EQ(LinkdeckSession::ResourcesFixed::GetString("Empty"), "common empty");
    EXPECT_EQ(LinkdeckSession::ResourcesFixed::GetString("CommonOnly"), "common only");
    EXPECT_EQ(LinkdeckSession::ResourcesFixed::GetString("Nowhere"), "");
}

}  // namespace
