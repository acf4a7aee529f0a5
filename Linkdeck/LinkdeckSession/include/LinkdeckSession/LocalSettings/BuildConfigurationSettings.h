#pragma once

// The build configuration as the window process leaves it for the background host, and the
// two approvals the page grants, in the root of the app's local settings ("BuildConfig_"
// keys). Nothing is cached: every call reads or writes the store.

#include <memory>
#include <string>
#include <string_view>

#include "Common/LocalSettings/ILocalSettings.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"

namespace LinkdeckSession::LocalSettings {

class BuildConfigurationSettings {
public:
    static constexpr std::string_view kFlavorKey = "BuildConfig_Flavor";
    static constexpr std::string_view kBluetoothSupportKey = "BuildConfig_BluetoothSupport";
    static constexpr std::string_view kUrlKey = "BuildConfig_Url";
    static constexpr std::string_view kStartupApprovedKey = "BuildConfig_StartupApproved";
    static constexpr std::string_view kBackgroundApprovedKey = "BuildConfig_BackgroundApproved";
    static constexpr std::string_view kCannotGetFlavor = "cannot get flavor";

    // Over the root values of the process's settings.
    BuildConfigurationSettings();
    explicit BuildConfigurationSettings(
        std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings);

    // The process's instance (Patterns::Singleton).
    [[nodiscard]] static std::shared_ptr<BuildConfigurationSettings> Instance();

    // Throws plat::Exception "couldn't get val." when never written, and "cannot get flavor"
    // when the stored text is not exactly a member's name.
    [[nodiscard]] Configuration::BuildConfig::Flavor Flavor() const;
    // Stores the member's name.
    void SetFlavor(Configuration::BuildConfig::Flavor flavor);
    // Throw "couldn't get val." when never written.
    [[nodiscard]] bool BluetoothSupport() const;
    void SetBluetoothSupport(bool value);
    [[nodiscard]] std::string Url() const;
    void SetUrl(std::string_view value);
    // False when never written.
    [[nodiscard]] bool StartupApproved() const;
    void SetStartupApproved(bool value);
    [[nodiscard]] bool BackgroundApproved() const;
    void SetBackgroundApproved(bool value);

    [[nodiscard]] std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> Settings() const {
        return settings_;
    }

private:
    std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings_;
};

}  // namespace LinkdeckSession::LocalSettings
