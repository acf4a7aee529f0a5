#pragma once

// Which edition this process runs as and which features that edition carries. Fixed once per
// process at start-up by Init (the first call wins); installers, factories and the shell then
// ask `Features` whether a feature is on.
//
// Thread safety: every member is safe from any thread; Init is guarded against two callers.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LinkdeckPwa/Feature.h"

namespace LinkdeckSession::Configuration {

class BuildConfig {
public:
    enum class Flavor : std::int32_t {
        Torvane = 0,
        Quessel = 1,
        Zelvan = 2,
        Ombrith = 3,
        Ostrune = 4,
        Pellador = 5,
    };

    using Feature = LinkdeckPwa::Feature;
    using IntervalDays = std::array<std::int32_t, 3>;

    // The features a process without a window may carry. Only membership counts: the
    // headless list keeps the edition's order.
    static constexpr std::array<Feature, 12> HeadlessSupportedFeatures = {
        Feature::AppNotifications, Feature::BackgroundWorker, Feature::UwpCache,
        Feature::Manageability,    Feature::Sms,              Feature::MediaTab,
        Feature::DesktopProcess,   Feature::Handsfree,        Feature::EncryptedLocalStorage,
        Feature::WelcomeToast,     Feature::Popups,           Feature::Startup,
    };

    BuildConfig() = default;
    BuildConfig(const BuildConfig&) = delete;
    BuildConfig& operator=(const BuildConfig&) = delete;

    // The process's instance (Patterns::Singleton).
    [[nodiscard]] static std::shared_ptr<BuildConfig> Instance();

    // Fills the configuration from the edition table, logs "flavor=<name> features=<a,b,...>"
    // with the edition's whole list, then keeps only the headless features when
    // `runningHeadless`. Returns at once, changing nothing, once the features are set. A
    // flavor outside the enumeration throws plat::Exception with an empty message and sets
    // nothing.
    void Init(Flavor flavor, bool bluetoothSupport, std::string analyticsEnvironment,
              bool runningHeadless);

    // Empty until Init.
    [[nodiscard]] std::vector<Feature> Features() const;
    // Whether Features() holds `feature` (false until Init).
    [[nodiscard]] bool HasFeature(Feature feature) const;
    [[nodiscard]] bool BluetoothSupport() const;
    [[nodiscard]] bool UseWnsPush() const;
    [[nodiscard]] bool RunningHeadless() const;
    [[nodiscard]] Flavor CurrentFlavor() const;
    [[nodiscard]] std::string AnalyticsEnvironment() const;
    // The welcome toast's reminder intervals; none for an edition without the welcome toast.
    [[nodiscard]] std::optional<IntervalDays> WelcomeToastIntervalDays() const;

    void SetFlavorForUnitTest(Flavor flavor);
    void SetFeaturesForUnitTest(std::vector<Feature> features);

    // The member's name ("Zelvan"), or "" for a value outside the enumeration.
    [[nodiscard]] static std::string_view FlavorName(Flavor flavor) noexcept;
    // The member named exactly `name` (letter case counts).
    [[nodiscard]] static std::optional<Flavor> ParseFlavor(std::string_view name) noexcept;

private:
    mutable std::mutex mutex_;
    std::optional<std::vector<Feature>> features_;
    bool bluetoothSupport_ = false;
    bool useWnsPush_ = false;
    bool runningHeadless_ = false;
    Flavor flavor_ = Flavor::Torvane;
    std::string analyticsEnvironment_;
    std::optional<IntervalDays> welcomeToastIntervalDays_;
};

}  // namespace LinkdeckSession::Configuration
