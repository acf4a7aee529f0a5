#pragma once

// Turns the page's feature changes into the two lasting approvals: any state change of
// Startup approves start-up work, of BackgroundWorker background work. The new state is not
// looked at, and nothing here withdraws an approval. Subscribed for the object's lifetime.

#include <memory>

#include "LinkdeckPwa/WebObjects/Config/ISettingsUpdater.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"
#include "plat/Event.h"

namespace LinkdeckSession::Configuration {

class FeatureApprover {
public:
    // Writes the approvals to the process's build-configuration settings, or to `settings`.
    explicit FeatureApprover(
        std::shared_ptr<LinkdeckPwa::WebObjects::Config::ISettingsUpdater> settingsUpdater,
        std::shared_ptr<LocalSettings::BuildConfigurationSettings> settings =
            LocalSettings::BuildConfigurationSettings::Instance());
    ~FeatureApprover();
    FeatureApprover(const FeatureApprover&) = delete;
    FeatureApprover& operator=(const FeatureApprover&) = delete;

private:
    std::shared_ptr<LinkdeckPwa::WebObjects::Config::ISettingsUpdater> settingsUpdater_;
    plat::EventToken token_;
};

}  // namespace LinkdeckSession::Configuration
