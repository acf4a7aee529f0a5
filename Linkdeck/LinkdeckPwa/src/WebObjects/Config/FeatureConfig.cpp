#include <algorithm>

#include <plat/ioc/Resolver.h>

#include <fmt/format.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/LocalSettings/LocalSettings.h"
#include "Common/Logging/Logger.h"
#include "Common/Os/WindowsVersion.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"
#include "LinkdeckPwa/WebObjects/Config/SettingsUpdater.h"
#include "LinkdeckPwa/WebObjects/Config/SupportedFeaturesProvider.h"

namespace LinkdeckPwa::WebObjects::Config {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::UiCommon::Logger;

namespace {

std::string NameOf(Feature feature) {
    const std::string_view name = FeatureName(feature);
    return name.empty() ? std::to_string(static_cast<std::int32_t>(feature)) : std::string(name);
}

}  // namespace

SettingsUpdater::SettingsUpdater() : SettingsUpdater(Brindlewave::LocalSettings::LocalSettings::Instance()) {}

SettingsUpdater::SettingsUpdater(std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings)
    : settings_(std::move(settings)) {}

std::string SettingsUpdater::GenerateKey(std::string_view prefix, Feature feature) {
    return std::string(prefix) + NameOf(feature);
}

bool SettingsUpdater::Flag(std::string_view prefix, Feature feature, bool defaultVal) {
    return settings_->Get<bool>(GenerateKey(prefix, feature), defaultVal);
}

bool SettingsUpdater::IsFeatureEnabled(Feature feature) {
    if (Flag(NotSupportedFeatureKeyPrefix, feature, false)) {
        return false;
    }
    return !Flag(DisabledFeatureKeyPrefix, feature, false);
}

void SettingsUpdater::EnableFeature(Feature feature, bool enable) {
    const std::string name = NameOf(feature);
    Logger::Log(fmt::format("Should make feature {} {}", name, enable ? "enabled" : "disabled"));
    const std::string disabledKey = GenerateKey(DisabledFeatureKeyPrefix, feature);
    const bool disabled = settings_->Get<bool>(disabledKey, false);
    std::string_view outcome;
    if (enable) {
        if (disabled) {
            settings_->Remove(disabledKey);
            outcome = "feature {} is now enabled";
        } else {
            outcome = "feature {} is already enabled";
        }
    } else if (disabled) {
        outcome = "feature {} is already disabled";
    } else {
        settings_->Set<bool>(disabledKey, true);
        outcome = "feature {} is now disabled";
    }
    Logger::Log(fmt::format(fmt::runtime(outcome), name));
    // Switching a feature on or off always makes it supported.
    const std::string notSupportedKey = GenerateKey(NotSupportedFeatureKeyPrefix, feature);
    if (settings_->Get<bool>(notSupportedKey, true)) {
        settings_->Remove(notSupportedKey);
        Logger::Log(fmt::format("feature {} is now supported", name));
    }
    featureStateChanged_.Raise(feature, enable ? FeatureState::Enabled : FeatureState::Disabled);
}

void SettingsUpdater::SupportFeature(Feature feature, bool support) {
    const std::string name = NameOf(feature);
    Logger::Log(fmt::format("Should make feature {} {}supported", name, support ? "" : "not "));
    const std::string notSupportedKey = GenerateKey(NotSupportedFeatureKeyPrefix, feature);
    const bool notSupported = settings_->Get<bool>(notSupportedKey, false);
    FeatureState state = FeatureState::Unavailable;
    if (support) {
        if (notSupported) {
            settings_->Remove(notSupportedKey);
            Logger::Log(fmt::format("feature {} is now supported", name));
        } else {
            Logger::Log(fmt::format("feature {} is already supported", name));
        }
        const bool enabled = IsFeatureEnabled(feature);
        Logger::Log(fmt::format("feature {} is now {}", name, enabled ? "enabled" : "disabled"));
        state = enabled ? FeatureState::Enabled : FeatureState::Disabled;
    } else if (notSupported) {
        Logger::Log(fmt::format("feature {} is already not supported", name));
    } else {
        settings_->Set<bool>(notSupportedKey, true);
        Logger::Log(fmt::format("feature {} is now not supported", name));
    }
    featureStateChanged_.Raise(feature, state);
}

void SettingsUpdater::NotifyShouldChangeFeatureState(Feature feature, bool enable) {
    Logger::Log(fmt::format("Feature {} should be {}", NameOf(feature), enable ? "enabled" : "disabled"));
    DelegateExtensions::InvokeConditionally(
        shouldChangeFeatureState_, *this,
        ShouldChangeFeatureStateArgs::CreateShouldChangeFeatureStateArgs(feature, enable));
}

void SettingsUpdater::GetSettingsForTrayIcon() {
    Logger::LogFunction();
    DelegateExtensions::InvokeConditionally(getTrayIconSettings_, *this);
}

plat::EventToken SettingsUpdater::add_GetTrayIconSettings(App::VoidDelegate handler) {
    return getTrayIconSettings_.Add(std::move(handler));
}
void SettingsUpdater::remove_GetTrayIconSettings(plat::EventToken token) {
    getTrayIconSettings_.Remove(token);
}
plat::EventToken SettingsUpdater::add_ShouldChangeFeatureState(ChangeFeaturelDelegate handler) {
    return shouldChangeFeatureState_.Add(std::move(handler));
}
void SettingsUpdater::remove_ShouldChangeFeatureState(plat::EventToken token) {
    shouldChangeFeatureState_.Remove(token);
}
plat::EventToken SettingsUpdater::add_FeatureStateChanged(FeatureStateDelegate handler) {
    return featureStateChanged_.Add(std::move(handler));
}
void SettingsUpdater::remove_FeatureStateChanged(plat::EventToken token) {
    featureStateChanged_.Remove(token);
}

SupportedFeaturesProvider::SupportedFeaturesProvider(std::vector<Feature> supportedFeatures,
                                                     bool btSupport)
    : features_(std::move(supportedFeatures)), btSupport_(btSupport) {
    std::string names;
    for (const Feature feature : features_) {
        names += (names.empty() ? "" : ", ") + NameOf(feature);
    }
    Logger::Log("Container supported features: " + names);
}

std::shared_ptr<SupportedFeaturesProvider> SupportedFeaturesProvider::CreateSupportedFeaturesProvider(
    std::vector<Feature> supportedFeatures, bool btSupport) {
    return std::make_shared<SupportedFeaturesProvider>(std::move(supportedFeatures), btSupport);
}

bool SupportedFeaturesProvider::IsFeatureSupported(Feature feature) const {
    const bool supported = std::find(features_.begin(), features_.end(), feature) != features_.end();
    Logger::Log(fmt::format("{} is{} supported", NameOf(feature), supported ? "" : " not"));
    return supported;
}

ExternalConfig::ExternalConfig() {
    values_.WindowsBuild = Brindlewave::Os::WindowsVersion::Build();
    values_.WindowsRevision = Brindlewave::Os::WindowsVersion::Revision();
}

std::shared_ptr<ExternalConfig> ExternalConfig::GetInstance() {
    return Brindlewave::Patterns::Singleton<ExternalConfig>::Instance();
}

void ExternalConfig::SetInstance(std::shared_ptr<ExternalConfig> instance) {
    Brindlewave::Patterns::Singleton<ExternalConfig>::SetInstance(std::move(instance));
}

void ExternalConfig::ResetInstance() {
    SetInstance(nullptr);
}

std::shared_ptr<SupportedFeaturesProvider> SupportedFeaturesProvider::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<SupportedFeaturesProvider>(resolver.Value<std::vector<Feature>>("supportedFeatures"),
                                                       resolver.Value<bool>("btSupport"));
}

}  // namespace LinkdeckPwa::WebObjects::Config
