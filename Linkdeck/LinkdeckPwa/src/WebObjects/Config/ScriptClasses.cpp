/*
 * Publishes the configuration types to the script engine: enums, plain argument and provider
 * classes, and two longer-lived objects with events or settings. One function receives the class
 * registry and builds each binding by chaining calls on a builder object. The strings given here
 * are the names script uses, and the compiler checks only the native side, so a changed string
 * breaks script without a build error.
 */
#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"
#include "LinkdeckPwa/WebObjects/Config/SettingsUpdater.h"
#include "LinkdeckPwa/WebObjects/Config/SupportedFeaturesProvider.h"

namespace LinkdeckPwa {

void RegisterConfigScriptClasses(plat::jsengine::ClassRegistry& registry) {
    using plat::jsengine::ScriptClass;
    using plat::jsengine::ScriptEnum;
    using namespace WebObjects::Config;
    // This builder is kept in a named variable because its values are added one by one in the loop
    // below.
    ScriptEnum<Feature> features(registry, "LinkdeckPwa.Feature");
    // The index serves both as position in kFeatureNames and as numeric value of Feature, so the
    // table and the enum must keep the same order. The name at index 2, for instance, is bound to
    // the enumerator whose value is 2; an entry inserted in only one of them shifts each name
    // after it.
    for (std::size_t i = 0; i < kFeatureNames.size(); ++i) {
        features.Value(std::string(kFeatureNames[i]), static_cast<Feature>(i));
    }
    // These values are paired by name, so reordering the enum does no harm here, but a new state
    // stays unknown to script until it gets its own line.
    ScriptEnum<FeatureState>(registry, "LinkdeckPwa.WebObjects.Config.FeatureState")
        .Value("Unavailable", FeatureState::Unavailable)
        .Value("Disabled", FeatureState::Disabled)
        .Value("Enabled", FeatureState::Enabled);
    // Both properties are bound with a single member pointer, unlike the settings further down,
    // which also pass a setter.
    ScriptClass<ShouldChangeFeatureStateArgs>(
        registry, "LinkdeckPwa.WebObjects.Config.ShouldChangeFeatureStateArgs")
        .Factory(&ShouldChangeFeatureStateArgs::CreateShouldChangeFeatureStateArgs)
        .Property("feature", &ShouldChangeFeatureStateArgs::feature)
        .Property("enable", &ShouldChangeFeatureStateArgs::enable);
    // Script calls IsFeatureSupported with an argument but reads IsBtSupported as a property,
    // without a call.
    ScriptClass<SupportedFeaturesProvider>(registry,
                                           "LinkdeckPwa.WebObjects.Config.SupportedFeaturesProvider")
        .Factory(&SupportedFeaturesProvider::CreateSupportedFeaturesProvider)
        .Method("IsFeatureSupported", &SupportedFeaturesProvider::IsFeatureSupported)
        .Property("IsBtSupported", &SupportedFeaturesProvider::IsBtSupported);
    // Each event is bound through its add and remove functions, so both must be kept in step when
    // an event is added or renamed.
    ScriptClass<SettingsUpdater>(registry, "LinkdeckPwa.WebObjects.Config.SettingsUpdater")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Method("IsFeatureEnabled", &SettingsUpdater::IsFeatureEnabled)
        .Method("EnableFeature", &SettingsUpdater::EnableFeature)
        .Method("SupportFeature", &SettingsUpdater::SupportFeature)
        .Method("NotifyShouldChangeFeatureState", &SettingsUpdater::NotifyShouldChangeFeatureState)
        .Method("GetSettingsForTrayIcon", &SettingsUpdater::GetSettingsForTrayIcon)
        .Event("GetTrayIconSettings", &SettingsUpdater::add_GetTrayIconSettings,
               &SettingsUpdater::remove_GetTrayIconSettings)
        .Event("ShouldChangeFeatureState", &SettingsUpdater::add_ShouldChangeFeatureState,
               &SettingsUpdater::remove_ShouldChangeFeatureState)
        .Event("FeatureStateChanged", &SettingsUpdater::add_FeatureStateChanged,
               &SettingsUpdater::remove_FeatureStateChanged);
    // The macro makes the script name, the getter and the setter from one word: LogLevel becomes
    // .Property("LogLevel", &ExternalConfig::LogLevel, &ExternalConfig::SetLogLevel). A setting
    // therefore needs both functions under exactly these names. The last entry also carries the
    // semicolon that ends the chain, so a new one goes above it.
    ScriptClass<ExternalConfig>(registry, "LinkdeckPwa.WebObjects.Config.ExternalConfig")
        .DefaultConstructor()
        .StaticMethod("GetInstance", &ExternalConfig::GetInstance)
        .StaticMethod("SetInstance", &ExternalConfig::SetInstance)
        .StaticMethod("ResetInstance", &ExternalConfig::ResetInstance)
#define LINKDECK_CONFIG_PROPERTY(Name) .Property(#Name, &ExternalConfig::Name, &ExternalConfig::Set##Name)
        LINKDECK_CONFIG_PROPERTY(DebugSuspend)
        LINKDECK_CONFIG_PROPERTY(LogLevel)
        LINKDECK_CONFIG_PROPERTY(DebugRatingPromptTimerMinutes)
        LINKDECK_CONFIG_PROPERTY(StartupDelay)
        LINKDECK_CONFIG_PROPERTY(WelcomeToastDelay)
        LINKDECK_CONFIG_PROPERTY(IsInternalBuild)
        LINKDECK_CONFIG_PROPERTY(IsSelfHost)
        LINKDECK_CONFIG_PROPERTY(DisableExperiments)
        LINKDECK_CONFIG_PROPERTY(WindowsBuild)
        LINKDECK_CONFIG_PROPERTY(WindowsRevision)
        LINKDECK_CONFIG_PROPERTY(PushNotificationExpireTimeMinutes)
        LINKDECK_CONFIG_PROPERTY(UseHandsfreeCallApi)
        LINKDECK_CONFIG_PROPERTY(DisablePrivateLogs)
        LINKDECK_CONFIG_PROPERTY(NavigationUrl)
        LINKDECK_CONFIG_PROPERTY(IsAppBlocked);
#undef LINKDECK_CONFIG_PROPERTY
}

}  // namespace LinkdeckPwa
