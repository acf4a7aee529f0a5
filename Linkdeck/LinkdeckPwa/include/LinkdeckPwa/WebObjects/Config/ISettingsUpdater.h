#pragma once

// Which features the user switched off or the container cannot offer, kept in local settings,
// and the announcements of changes.

#include <functional>
#include <memory>

#include <plat/Event.h>

#include "LinkdeckPwa/Feature.h"
#include "LinkdeckPwa/WebObjects/App/VoidDelegate.h"
#include "LinkdeckPwa/WebObjects/Config/FeatureState.h"
#include "LinkdeckPwa/WebObjects/Config/ShouldChangeFeatureStateArgs.h"

namespace LinkdeckPwa::WebObjects::Config {

using ChangeFeaturelDelegate = std::function<void(std::shared_ptr<ShouldChangeFeatureStateArgs>)>;
using FeatureStateDelegate = std::function<void(Feature, FeatureState)>;

class ISettingsUpdater {
public:
    ISettingsUpdater() = default;
    ISettingsUpdater(const ISettingsUpdater&) = delete;
    ISettingsUpdater& operator=(const ISettingsUpdater&) = delete;
    virtual ~ISettingsUpdater() = default;

    [[nodiscard]] virtual bool IsFeatureEnabled(Feature feature) = 0;
    virtual void EnableFeature(Feature feature, bool enable) = 0;
    virtual void SupportFeature(Feature feature, bool support) = 0;
    virtual void NotifyShouldChangeFeatureState(Feature feature, bool enable) = 0;
    virtual void GetSettingsForTrayIcon() = 0;

    virtual plat::EventToken add_GetTrayIconSettings(App::VoidDelegate handler) = 0;
    virtual void remove_GetTrayIconSettings(plat::EventToken token) = 0;
    virtual plat::EventToken add_ShouldChangeFeatureState(ChangeFeaturelDelegate handler) = 0;
    virtual void remove_ShouldChangeFeatureState(plat::EventToken token) = 0;
    virtual plat::EventToken add_FeatureStateChanged(FeatureStateDelegate handler) = 0;
    virtual void remove_FeatureStateChanged(plat::EventToken token) = 0;
};

}  // namespace LinkdeckPwa::WebObjects::Config
