#include "LinkdeckSession/Configuration/FeatureApprover.h"

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"

namespace LinkdeckSession::Configuration {

using Brindlewave::UiCommon::Logger;
using LinkdeckPwa::Feature;
using LinkdeckPwa::WebObjects::Config::FeatureState;

FeatureApprover::FeatureApprover(
    std::shared_ptr<LinkdeckPwa::WebObjects::Config::ISettingsUpdater> settingsUpdater,
    std::shared_ptr<LocalSettings::BuildConfigurationSettings> settings)
    : settingsUpdater_(std::move(settingsUpdater)) {
    if (!settingsUpdater_ || !settings) {
        throw plat::ArgumentNullException(!settingsUpdater_ ? "settingsUpdater" : "settings");
    }
    // The handler holds the settings, not this object, so a raise racing with destruction is safe.
    token_ = settingsUpdater_->add_FeatureStateChanged(
        [settings](Feature feature, FeatureState /*state*/) {
            if (feature == Feature::Startup) {
                settings->SetStartupApproved(true);
                Logger::Log("Startup feature is now approved for use", "OnFeatureStateChanged");
            } else if (feature == Feature::BackgroundWorker) {
                settings->SetBackgroundApproved(true);
                Logger::Log("Background feature is now approved for use", "OnFeatureStateChanged");
            }
        });
}

FeatureApprover::~FeatureApprover() { settingsUpdater_->remove_FeatureStateChanged(token_); }

}  // namespace LinkdeckSession::Configuration
