/*
 * Covers the feature switches: SettingsUpdater, which stores disabled and unsupported marks in the
 * local settings and raises change events, SupportedFeaturesProvider, which answers from a fixed
 * list, and the ExternalConfig singleton. The updater tests compare three traces of each call: the
 * event, the log line and the stored keys. Settings and log are scoped objects, so a test or a
 * table case can start from an empty store.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"
#include "LinkdeckPwa/WebObjects/Config/SettingsUpdater.h"
#include "LinkdeckPwa/WebObjects/Config/SupportedFeaturesProvider.h"
#include "plat/Exception.h"
#include "plat/appmodel/LocalSettings.h"

namespace LinkdeckPwa::WebObjects::Config {
namespace {

using Change = std::pair<Feature, FeatureState>;

class SettingsUpdaterTest : public ::testing::Test {
protected:
    // Subscribes before any test body runs, so changes_ holds each state change of the test in
    // order.
    SettingsUpdaterTest() {
        static_cast<void>(updater_.add_FeatureStateChanged(
            [this](Feature feature, FeatureState state) { changes_.emplace_back(feature, state); }));
    }
    [[nodiscard]] bool Stored(const std::string& key) const {
        return settings_.Root().Values()->Lookup(key).has_value();
    }

    // Declared before updater_, so the updater is built on the scoped settings and destroyed
    // before they are.
    plat::appmodel::ScopedLocalSettings settings_;
    Brindlewave::Testing::ScopedRecordingLogger log_;
    SettingsUpdater updater_;
    std::vector<Change> changes_;
};

TEST_F(SettingsUpdaterTest, AFreshStoreEnablesEveryFeature) {
    // The index is cast to Feature, so the name table and the enumeration must have the same order
    // and length.
    for (std::size_t i = 0; i < kFeatureNames.size(); ++i) {
        EXPECT_TRUE(updater_.IsFeatureEnabled(static_cast<Feature>(i))) << kFeatureNames[i];
    }
    // The key ends in the feature's name. Other tests write and look up such keys as literals, so
    // a new format has to be changed there too.
    EXPECT_EQ(SettingsUpdater::GenerateKey(SettingsUpdater::DisabledFeatureKeyPrefix, Feature::Sms),
              "DisabledFeature_Sms");
}

TEST_F(SettingsUpdaterTest, SequencesOfSwitches) {
    enum class Call { Support, Enable };
    // One call and what it must leave behind: the state passed to the event and the end of a log
    // line.
    struct Step {
        Call call;
        bool on;
        FeatureState raised;
        const char* line;
    };
    struct Case {
        // The three flags describe the end of the sequence: whether the feature counts as enabled,
        // and which of the two keys is still stored.
        const char* name;
        std::vector<Step> steps;
        bool enabled;
        bool disabledKey;
        bool notSupportedKey;
    };
    // Each call raises an event, even one that changes nothing, and then only the log says
    // "already". At most one key remains: disabling an unsupported feature removes the
    // NotSupported key and writes the Disabled one. Supporting a disabled feature leaves it
    // disabled and reports Disabled again. In "enable twice" the events are Disabled, Enabled,
    // Enabled, and no key is left.
    const std::vector<Case> cases = {
        {"unsupport twice",
         {{Call::Support, false, FeatureState::Unavailable, "feature Sms is now not supported"},
          {Call::Support, false, FeatureState::Unavailable, "feature Sms is already not supported"}},
         false, false, true},
        {"disable an unsupported feature",
         {{Call::Support, false, FeatureState::Unavailable, "feature Sms is now not supported"},
          {Call::Enable, false, FeatureState::Disabled, "feature Sms is now supported"}},
         false, true, false},
        {"support while disabled",
         {{Call::Enable, false, FeatureState::Disabled, "feature Sms is now disabled"},
          {Call::Support, true, FeatureState::Disabled, "feature Sms is now disabled"}},
         false, true, false},
        {"enable twice",
         {{Call::Enable, false, FeatureState::Disabled, "feature Sms is now disabled"},
          {Call::Enable, true, FeatureState::Enabled, "feature Sms is now enabled"},
          {Call::Enable, true, FeatureState::Enabled, "feature Sms is already enabled"}},
         true, false, false},
        {"disable twice",
         {{Call::Enable, false, FeatureState::Disabled, "feature Sms is now disabled"},
          {Call::Enable, false, FeatureState::Disabled, "feature Sms is already disabled"}},
         false, true, false},
        {"support an enabled feature",
         {{Call::Support, true, FeatureState::Enabled, "feature Sms is already supported"}},
         true, false, false},
    };
    for (const auto& c : cases) {
        // A new store for each case, laid over the fixture's. The same updater_ is used
        // throughout, so it has to look up the current settings on each call.
        plat::appmodel::ScopedLocalSettings fresh;
        Brindlewave::Testing::ScopedRecordingLogger log;
        // Unlike store and log, this list belongs to the fixture and would still hold the events
        // of the case before.
        changes_.clear();
        std::vector<Change> expected;
        for (const auto& step : c.steps) {
            if (step.call == Call::Support) {
                updater_.SupportFeature(Feature::Sms, step.on);
            } else {
                updater_.EnableFeature(Feature::Sms, step.on);
            }
            expected.emplace_back(Feature::Sms, step.raised);
            // Matches only the end of the line, so the log may put other text in front. It is
            // checked inside the loop, right after the step that should have written it.
            EXPECT_THAT(log->Texts(), ::testing::Contains(::testing::EndsWith(step.line))) << c.name;
        }
        EXPECT_EQ(changes_, expected) << c.name;
        EXPECT_EQ(updater_.IsFeatureEnabled(Feature::Sms), c.enabled) << c.name;
        const auto values = fresh.Root().Values();
        EXPECT_EQ(values->Lookup("DisabledFeature_Sms").has_value(), c.disabledKey) << c.name;
        EXPECT_EQ(values->Lookup("NotSupportedFeature_Sms").has_value(), c.notSupportedKey) << c.name;
        // A switch for one feature must not spill over to another.
        EXPECT_TRUE(updater_.IsFeatureEnabled(Feature::Hid)) << c.name;
    }
}

// The flag stops the two requests to the page, but the state changes made afterwards are still
// raised and stored.
TEST_F(SettingsUpdaterTest, NotInvocableSilencesOnlyTheRequestsToThePage) {
    int trayRequests = 0;
    std::vector<std::pair<Feature, bool>> requests;
    // These handlers hold references to local variables, while updater_ outlives the test body, so
    // nothing may raise the two events after it ends.
    static_cast<void>(updater_.add_GetTrayIconSettings([&] { ++trayRequests; }));
    static_cast<void>(updater_.add_ShouldChangeFeatureState(
        [&](const std::shared_ptr<ShouldChangeFeatureStateArgs>& args) {
            requests.emplace_back(args->feature(), args->enable());
        }));
    updater_.NotifyShouldChangeFeatureState(Feature::Popups, true);
    updater_.GetSettingsForTrayIcon();
    EXPECT_EQ(requests, (std::vector<std::pair<Feature, bool>>{{Feature::Popups, true}}));
    EXPECT_EQ(trayRequests, 1);

    updater_.SetIsInvocable(false);
    updater_.NotifyShouldChangeFeatureState(Feature::Popups, false);
    updater_.GetSettingsForTrayIcon();
    updater_.EnableFeature(Feature::Popups, false);
    updater_.SupportFeature(Feature::Popups, false);
    // Both counts stay at 1 from the calls made before the flag was cleared, while changes_ below
    // has gained two entries.
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(trayRequests, 1);
    EXPECT_EQ(changes_, (std::vector<Change>{{Feature::Popups, FeatureState::Disabled},
                                             {Feature::Popups, FeatureState::Unavailable}}));
}

// Stored text is parsed as a boolean, and text that does not parse is an error, not a silent
// false. EnableFeature fails before it raises its event, so changes_ stays empty.
TEST_F(SettingsUpdaterTest, AStoredTextThatIsNoBooleanFailsTheCall) {
    settings_.Root().Values()->Insert("DisabledFeature_Sms", plat::appmodel::PropertyValue("maybe"));
    EXPECT_THROW(static_cast<void>(updater_.IsFeatureEnabled(Feature::Sms)), plat::Exception);
    EXPECT_THROW(updater_.EnableFeature(Feature::Sms, true), plat::Exception);
    EXPECT_TRUE(changes_.empty());
}

TEST(SupportedFeaturesProviderTest, ListAndBluetoothFlag) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    // An empty list means that no feature is supported; there is no fallback to a default set.
    const SupportedFeaturesProvider none({}, false);
    for (std::size_t i = 0; i < kFeatureNames.size(); ++i) {
        EXPECT_FALSE(none.IsFeatureSupported(static_cast<Feature>(i)));
    }
    const SupportedFeaturesProvider some({Feature::Sms, Feature::Hid}, true);
    EXPECT_TRUE(some.IsFeatureSupported(Feature::Hid));
    EXPECT_FALSE(some.IsFeatureSupported(Feature::Popups));
    EXPECT_TRUE(some.IsBtSupported());
    // Building a provider logs its list, and each query logs its answer. The matcher ignores order
    // and extra lines, since the queries on the empty provider are recorded as well.
    EXPECT_THAT(log->Texts(), ::testing::IsSupersetOf(
                                  {::testing::EndsWith("Container supported features: Sms, Hid"),
                                   ::testing::EndsWith("Hid is supported"),
                                   ::testing::EndsWith("Popups is not supported")}));
}

TEST(ExternalConfigTest, DefaultsAndReset) {
    // The instance is shared by the whole process, so an earlier test could have left changed
    // values in it.
    ExternalConfig::ResetInstance();
    const auto config = ExternalConfig::GetInstance();
    // Compares pointers: until the next reset, callers get the same object and see each other's
    // changes.
    EXPECT_EQ(ExternalConfig::GetInstance(), config);
    EXPECT_TRUE(config->IsAppBlocked());
    EXPECT_EQ(config->LogLevel(), 6);
    EXPECT_EQ(config->StartupDelay(), 10);
    EXPECT_EQ(config->WelcomeToastDelay(), 0);
    EXPECT_TRUE(config->UseHandsfreeCallApi());
    EXPECT_TRUE(config->DisablePrivateLogs());
    EXPECT_FALSE(config->IsInternalBuild());
    // Settings without a default are empty optionals, which differs from zero or empty text.
    EXPECT_EQ(config->DebugRatingPromptTimerMinutes(), std::nullopt);
    EXPECT_EQ(config->NavigationUrl(), std::nullopt);

    config->SetNavigationUrl("https://example.test");
    EXPECT_EQ(ExternalConfig::GetInstance()->NavigationUrl(), "https://example.test");
    ExternalConfig::ResetInstance();
    // config still holds the old object, so its address cannot be reused and the comparison
    // reliably shows that a new instance was made.
    EXPECT_NE(ExternalConfig::GetInstance(), config);
    EXPECT_EQ(ExternalConfig::GetInstance()->NavigationUrl(), std::nullopt);
    // Leaves default values behind for whatever test runs next in this process.
    ExternalConfig::ResetInstance();
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Config
