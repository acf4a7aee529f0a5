/*
 * Holds the settings of the running edition. The first successful Init looks the flavor up in a
 * constant table, narrows the features for a headless run and stores the result; the getters then
 * return copies under the same mutex. A filled features_ is the sign that this has happened: later
 * Init calls change nothing, and before it Features is empty and HasFeature false.
 */
#include "LinkdeckSession/Configuration/BuildConfig.h"

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "Common/Patterns/Singleton.h"
#include "plat/Exception.h"

namespace LinkdeckSession::Configuration {
namespace {

using Feature = LinkdeckPwa::Feature;
using Flavor = BuildConfig::Flavor;
using Brindlewave::UiCommon::Logger;

// Concatenates at compile time, head first, and does not remove duplicates, so the tail must not
// repeat a core feature. The nine core features and Torvane's two give an array of eleven.
template <std::size_t N, std::size_t M>
constexpr std::array<Feature, N + M> Join(const std::array<Feature, N>& head,
                                          const std::array<Feature, M>& tail) {
    std::array<Feature, N + M> joined{};
    std::copy(head.begin(), head.end(), joined.begin());
    std::copy(tail.begin(), tail.end(), joined.begin() + N);
    return joined;
}

// The nine features every desktop edition but Quessel starts with.
constexpr std::array kDesktopCore = {Feature::Sms,      Feature::AppNotifications,
                                     Feature::MediaTab, Feature::BackgroundWorker,
                                     Feature::UwpCache, Feature::Handsfree,
                                     Feature::Hid,      Feature::DesktopProcess,
                                     Feature::EncryptedLocalStorage};

constexpr auto kTorvane = Join(kDesktopCore, std::array{Feature::Startup, Feature::Popups});
// Shares only Sms, UwpCache and AppNotifications with the core, so it is listed in full; it has
// ShareFeed where the others have MediaTab.
constexpr std::array kQuessel = {Feature::ShareFeed,        Feature::Sms,
                                 Feature::CustomDownloadsFolder, Feature::UwpCache,
                                 Feature::AppNotifications, Feature::ExternalAppServiceProvider,
                                 Feature::Popups};
constexpr auto kZelvan =
    Join(kDesktopCore, std::array{Feature::ChineseUrlRedirection, Feature::CustomDownloadsFolder,
                                  Feature::Startup, Feature::Popups, Feature::Manageability});
constexpr auto kOmbrithOstrune =
    Join(kDesktopCore, std::array{Feature::WelcomeToast, Feature::ChineseUrlRedirection,
                                  Feature::Startup, Feature::Popups});
constexpr auto kPellador =
    Join(kDesktopCore, std::array{Feature::WelcomeToast, Feature::Startup, Feature::Popups});

// features is a view, which is valid because the arrays it points to are constants that live as
// long as the program.
struct Edition {
    Flavor flavor;
    std::string_view name;
    std::span<const Feature> features;
    bool useWnsPush;
    // Filled for exactly the editions whose list has WelcomeToast; keep the two in step when
    // adding an edition.
    std::optional<BuildConfig::IntervalDays> welcomeToastIntervalDays;
};

// Indexed by the flavor's value.
const std::array<Edition, 6> kEditions = {{
    {Flavor::Torvane, "Torvane", kTorvane, false, std::nullopt},
    {Flavor::Quessel, "Quessel", kQuessel, false, std::nullopt},
    {Flavor::Zelvan, "Zelvan", kZelvan, true, std::nullopt},
    {Flavor::Ombrith, "Ombrith", kOmbrithOstrune, false, BuildConfig::IntervalDays{2, 5, 23}},
    {Flavor::Ostrune, "Ostrune", kOmbrithOstrune, false, BuildConfig::IntervalDays{2, 5, 23}},
    {Flavor::Pellador, "Pellador", kPellador, false, BuildConfig::IntervalDays{1, 3, 7}},
}};

// The unsigned cast turns a negative value into a huge one, so one comparison covers both ends: 5
// gives the last row, 6 gives null. The row's own flavor field is not compared, so a row out of
// place would return the wrong edition.
const Edition* FindEdition(Flavor flavor) noexcept {
    const auto index = static_cast<std::uint32_t>(flavor);
    return index < kEditions.size() ? &kEditions[index] : nullptr;
}

bool IsHeadlessSupported(Feature feature) {
    const auto& headless = BuildConfig::HeadlessSupportedFeatures;
    return std::find(headless.begin(), headless.end(), feature) != headless.end();
}

std::string JoinNames(std::span<const Feature> features) {
    std::string joined;
    for (const Feature feature : features) {
        if (!joined.empty()) {
            joined += ',';
        }
        joined += LinkdeckPwa::FeatureName(feature);
    }
    return joined;
}

}  // namespace

std::shared_ptr<BuildConfig> BuildConfig::Instance() {
    return Brindlewave::Patterns::Singleton<BuildConfig>::Instance();
}

void BuildConfig::Init(Flavor flavor, bool bluetoothSupport, std::string analyticsEnvironment,
                       bool runningHeadless) {
    std::unique_lock lock(mutex_);
    // A repeated call is ignored even when its arguments differ.
    if (features_) {
        return;
    }
    // Looked up before any member is written: an unknown flavor throws with the object unchanged,
    // and a later Init can still succeed.
    const Edition* edition = FindEdition(flavor);
    if (edition == nullptr) {
        throw plat::Exception(std::string());
    }
    bluetoothSupport_ = bluetoothSupport;
    runningHeadless_ = runningHeadless;
    flavor_ = flavor;
    analyticsEnvironment_ = std::move(analyticsEnvironment);
    useWnsPush_ = edition->useWnsPush;
    welcomeToastIntervalDays_ = edition->welcomeToastIntervalDays;

    std::vector<Feature> features(edition->features.begin(), edition->features.end());
    // HeadlessSupportedFeatures is an allow list: a new feature stays off in headless runs until
    // it is added there. The filter works on a copy, so the table keeps the full list.
    if (runningHeadless) {
        std::erase_if(features, [](Feature feature) { return !IsHeadlessSupported(feature); });
    }
    // Set last, because this marks the object as initialised; a failed allocation while the list
    // is built leaves Init repeatable.
    features_ = std::move(features);
    // Logging happens outside the lock, so a logger that reads this configuration would not
    // deadlock.
    lock.unlock();

    // Prints the edition's list before the headless filter, which can be longer than what Features
    // returns.
    Logger::Log(fmt::format("flavor={0} features={1}", edition->name, JoinNames(edition->features)));
}

std::vector<BuildConfig::Feature> BuildConfig::Features() const {
    std::lock_guard lock(mutex_);
    return features_.value_or(std::vector<Feature>{});
}

bool BuildConfig::HasFeature(Feature feature) const {
    std::lock_guard lock(mutex_);
    return features_ && std::find(features_->begin(), features_->end(), feature) != features_->end();
}

bool BuildConfig::BluetoothSupport() const {
    std::lock_guard lock(mutex_);
    return bluetoothSupport_;
}

bool BuildConfig::UseWnsPush() const {
    std::lock_guard lock(mutex_);
    return useWnsPush_;
}

bool BuildConfig::RunningHeadless() const {
    std::lock_guard lock(mutex_);
    return runningHeadless_;
}

BuildConfig::Flavor BuildConfig::CurrentFlavor() const {
    std::lock_guard lock(mutex_);
    return flavor_;
}

std::string BuildConfig::AnalyticsEnvironment() const {
    std::lock_guard lock(mutex_);
    return analyticsEnvironment_;
}

// Empty both before Init and for an edition without a welcome toast.
std::optional<BuildConfig::IntervalDays> BuildConfig::WelcomeToastIntervalDays() const {
    std::lock_guard lock(mutex_);
    return welcomeToastIntervalDays_;
}

// Changes the flavor alone; features, push and toast intervals keep their values.
void BuildConfig::SetFlavorForUnitTest(Flavor flavor) {
    std::lock_guard lock(mutex_);
    flavor_ = flavor;
}

// Filling features_ also counts as initialisation, so an Init after this call does nothing.
void BuildConfig::SetFeaturesForUnitTest(std::vector<Feature> features) {
    std::lock_guard lock(mutex_);
    features_ = std::move(features);
}

// An unknown flavor gives an empty view. The others point to string literals and stay valid.
std::string_view BuildConfig::FlavorName(Flavor flavor) noexcept {
    const Edition* edition = FindEdition(flavor);
    return edition == nullptr ? std::string_view() : edition->name;
}

// The inverse of FlavorName. The match is exact, case included: "Zelvan" is found, "zelvan" gives
// nullopt.
std::optional<BuildConfig::Flavor> BuildConfig::ParseFlavor(std::string_view name) noexcept {
    for (const Edition& edition : kEditions) {
        if (edition.name == name) {
            return edition.flavor;
        }
    }
    return std::nullopt;
}

}  // namespace LinkdeckSession::Configuration
