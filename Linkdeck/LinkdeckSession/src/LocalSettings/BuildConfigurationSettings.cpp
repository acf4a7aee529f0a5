#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"

#include "Common/LocalSettings/LocalSettings.h"
#include "Common/Patterns/Singleton.h"
#include "plat/Exception.h"

namespace LinkdeckSession::LocalSettings {

using Configuration::BuildConfig;

BuildConfigurationSettings::BuildConfigurationSettings()
    : BuildConfigurationSettings(std::make_shared<Brindlewave::LocalSettings::LocalSettings>()) {}

BuildConfigurationSettings::BuildConfigurationSettings(
    std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings)
    : settings_(std::move(settings)) {
    if (!settings_) {
        throw plat::ArgumentNullException("settings");
    }
}

std::shared_ptr<BuildConfigurationSettings> BuildConfigurationSettings::Instance() {
    return Brindlewave::Patterns::Singleton<BuildConfigurationSettings>::Instance();
}

BuildConfig::Flavor BuildConfigurationSettings::Flavor() const {
    const auto stored = settings_->Get<std::string>(kFlavorKey);
    const auto flavor = BuildConfig::ParseFlavor(stored);
    if (!flavor) {
        throw plat::Exception(std::string(kCannotGetFlavor));
    }
    return *flavor;
}

void BuildConfigurationSettings::SetFlavor(BuildConfig::Flavor flavor) {
    settings_->Set(kFlavorKey, std::string(BuildConfig::FlavorName(flavor)));
}

bool BuildConfigurationSettings::BluetoothSupport() const {
    return settings_->Get<bool>(kBluetoothSupportKey);
}

void BuildConfigurationSettings::SetBluetoothSupport(bool value) {
    settings_->Set(kBluetoothSupportKey, value);
}

std::string BuildConfigurationSettings::Url() const { return settings_->Get<std::string>(kUrlKey); }

void BuildConfigurationSettings::SetUrl(std::string_view value) {
    settings_->Set(kUrlKey, std::string(value));
}

bool BuildConfigurationSettings::StartupApproved() const {
    return settings_->Get<bool>(kStartupApprovedKey, false);
}

void BuildConfigurationSettings::SetStartupApproved(bool value) {
    settings_->Set(kStartupApprovedKey, value);
}

bool BuildConfigurationSettings::BackgroundApproved() const {
    return settings_->Get<bool>(kBackgroundApprovedKey, false);
}

void BuildConfigurationSettings::SetBackgroundApproved(bool value) {
    settings_->Set(kBackgroundApprovedKey, value);
}

}  // namespace LinkdeckSession::LocalSettings
