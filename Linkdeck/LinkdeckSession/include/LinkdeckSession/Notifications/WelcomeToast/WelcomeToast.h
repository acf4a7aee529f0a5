#pragma once

// The welcome toast invites a user who installed the app but has not used it yet to try it,
// on a schedule of growing intervals, and stops for good after the last interval, after
// "try" or after "never show". Its state lives in the default local settings:
// "showToast" (the mode is on), "PreviousToast" (file time of the last answer, or of the
// first check) and "ToastInstances" (answers so far; 99 after "never show").
//
// Threads: any; the manager's schedule is read and written by one caller at a time (the
// start-up work and the activation chain do not overlap).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <plat/Clock.h>
#include <plat/Task.h>
#include <plat/ioc/Resolver.h>

#include "Common/LocalSettings/ILocalSettings.h"
#include "LinkdeckPwa/WebObjects/IToastCreator.h"

namespace LinkdeckSession::Notifications::WelcomeToast {

// 100-ns units since 1601-01-01 UTC, as the settings store them.
[[nodiscard]] std::int64_t ToFileTime(plat::WallTime time);
[[nodiscard]] plat::WallTime FromFileTime(std::int64_t fileTime);

class WelcomeToastIndicator final {
public:
    static constexpr std::string_view kShowToastKey = "showToast";

    explicit WelcomeToastIndicator(std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings = {});

    [[nodiscard]] bool IsEnabled() const;
    void SetEnabled();
    void Disable();

private:
    const std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings_;
};

// The toast itself: its XML and its display through a toast creator of its own.
class WelcomeToastCreator final {
public:
    static constexpr std::string_view kImage = "ms-appx://assets/StoreLogo.png";
    // A string of the "LinkdeckSession/Resources" map by name.
    using Strings = std::function<std::string(std::string_view name)>;

    // The package's strings and a GenericToastCreator unless given.
    explicit WelcomeToastCreator(bool last, std::shared_ptr<LinkdeckPwa::WebObjects::IToastCreator> creator = {},
                                 Strings strings = {});

    // The activation string of a command, percent-encoded once more as a whole.
    [[nodiscard]] static std::string ActivationArgument(std::string_view command);
    [[nodiscard]] std::string BuildXml() const;
    [[nodiscard]] plat::Task<void> Show();

private:
    const bool _last;
    const std::shared_ptr<LinkdeckPwa::WebObjects::IToastCreator> _creator;
    const Strings strings_;
};

class WelcomeToastManager final {
public:
    static constexpr std::string_view kPreviousToastKey = "PreviousToast";
    static constexpr std::string_view kToastInstancesKey = "ToastInstances";
    static constexpr std::uint32_t kNeverShowCount = 99;
    static constexpr std::chrono::milliseconds kShowDuration{3000};

    using CreatorFactory = std::function<std::shared_ptr<WelcomeToastCreator>(bool last)>;

    // The process's instance (Patterns::Singleton): default clock and settings; the intervals
    // are read from the build configuration at each use, so an instance made before the
    // configuration was set never takes an empty schedule for an ended one.
    [[nodiscard]] static std::shared_ptr<WelcomeToastManager> Instance();
    // The container's answer is the process's instance.
    [[nodiscard]] static std::shared_ptr<WelcomeToastManager> Create(plat::ioc::Resolver&) { return Instance(); }

    WelcomeToastManager();
    // `intervalDays` none: the build configuration's.
    WelcomeToastManager(std::shared_ptr<plat::IClock> clock,
                        std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings,
                        std::optional<std::vector<std::int32_t>> intervalDays, CreatorFactory creatorFactory = {});

    // Whether the toast is due now. `neverAgain` is set when the schedule has ended.
    [[nodiscard]] bool ShouldShow(bool& neverAgain);
    // Starts the toast (not awaited) and completes kShowDuration later on the clock.
    [[nodiscard]] plat::Task<void> Show();
    // The user's answer: "try", "remindMeLater" or "neverShow".
    void OnActivated(const std::string& command);

private:
    void UpdateSettings(bool never);
    [[nodiscard]] std::vector<std::int32_t> Intervals() const;

    const std::shared_ptr<plat::IClock> clock_;
    const std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings_;
    const std::optional<std::vector<std::int32_t>> intervalDays_;
    const CreatorFactory creatorFactory_;
    std::uint32_t _instancesDisplayed = 0;
};

}  // namespace LinkdeckSession::Notifications::WelcomeToast
