#pragma once

// Feature switches over the app's local settings. Nothing is cached: every call reads the
// store. `FeatureStateChanged` reaches every subscriber; the two requests to the page are
// silenced while the object is not invocable.

#include <memory>
#include <string>

#include "Common/CommonComponent/ISubscribable.h"
#include "Common/LocalSettings/ILocalSettings.h"
#include "LinkdeckPwa/WebObjects/Config/ISettingsUpdater.h"

namespace LinkdeckPwa::WebObjects::Config {

class SettingsUpdater final : public ISettingsUpdater, public CommonComponent::Subscribable {
public:
    static constexpr std::string_view DisabledFeatureKeyPrefix = "DisabledFeature_";
    static constexpr std::string_view NotSupportedFeatureKeyPrefix = "NotSupportedFeature_";

    // The process's local settings.
    SettingsUpdater();
    explicit SettingsUpdater(std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings);

    [[nodiscard]] static std::string GenerateKey(std::string_view prefix, Feature feature);

    [[nodiscard]] bool IsFeatureEnabled(Feature feature) override;
    void EnableFeature(Feature feature, bool enable) override;
    void SupportFeature(Feature feature, bool support) override;
    void NotifyShouldChangeFeatureState(Feature feature, bool enable) override;
    void GetSettingsForTrayIcon() override;

    plat::EventToken add_GetTrayIconSettings(App::VoidDelegate handler) override;
    void remove_GetTrayIconSettings(plat::EventToken token) override;
    plat::EventToken add_ShouldChangeFeatureState(ChangeFeaturelDelegate handler) override;
    void remove_ShouldChangeFeatureState(plat::EventToken token) override;
    plat::EventToken add_FeatureStateChanged(FeatureStateDelegate handler) override;
    void remove_FeatureStateChanged(plat::EventToken token) override;

private:
    [[nodiscard]] bool Flag(std::string_view prefix, Feature feature, bool defaultVal);

    std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings_;
    plat::Event<> getTrayIconSettings_;
    plat::Event<std::shared_ptr<ShouldChangeFeatureStateArgs>> shouldChangeFeatureState_;
    plat::Event<Feature, FeatureState> featureStateChanged_;
};

}  // namespace LinkdeckPwa::WebObjects::Config
