/*
 * Decides when the user is reminded with a welcome toast, builds it and records the answer. Local
 * settings hold the time of the previous toast, the number of answers so far and a separate on/off
 * indicator. ShouldShow compares the elapsed time with the interval picked by that number and
 * keeps the number in the manager; Show then uses it to tell whether this is the last toast, so
 * ShouldShow has to run first. The buttons carry commands that come back through OnActivated,
 * which moves the count and the time forward.
 */
#include "LinkdeckSession/Notifications/WelcomeToast/WelcomeToast.h"

#include <ctime>
#include <limits>
#include <sstream>

#include <fmt/format.h>
#include <pugixml.hpp>

#include <plat/Exception.h>
#include <plat/appmodel/PackageFacts.h>
#include <plat/appmodel/ResourceLoader.h>

#include "Common/LocalSettings/LocalSettings.h"
#include "Common/Logging/Logger.h"
#include "Common/Patterns/Singleton.h"
#include "LinkdeckPwa/WebObjects/GenericToastCreator.h"
#include "LinkdeckPwa/WebObjects/ToastActivationString.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Resources.h"

namespace LinkdeckSession::Notifications::WelcomeToast {

namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using LinkdeckPwa::WebObjects::ActivationType;
using LinkdeckPwa::WebObjects::ToastType;

// 1 January 1970 in file time, which counts units of 100 nanoseconds from 1 January 1601. It is
// added when storing and subtracted when reading, so both conversions must use the same value.
constexpr std::int64_t kUnixEpochAsFileTime = 116'444'736'000'000'000;
using FileTimeUnit = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
// 86,400 seconds of 10,000,000 ticks each.
constexpr std::int64_t kTicksPerDay = 864'000'000'000;

// "d.hh:mm:ss" of a span of file-time ticks.
std::string FormatDuration(std::int64_t ticks) {
    const bool negative = ticks < 0;
    // Divides before negating, since the smallest 64-bit value has no positive counterpart.
    // 937,840,000,000 ticks are 93,784 seconds and print as "1.02:03:04"; fractions of a second
    // are cut off.
    const auto seconds = negative ? -(ticks / 10'000'000) : ticks / 10'000'000;
    return fmt::format("{}{}.{:02}:{:02}:{:02}", negative ? "-" : "", seconds / 86400, seconds / 3600 % 24,
                       seconds / 60 % 60, seconds % 60);
}

std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> OrDefault(
    std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings) {
    return settings ? std::move(settings) : Brindlewave::LocalSettings::LocalSettings::Instance();
}

// The time as the user's clock shows it, for the log.
std::string LocalText(plat::WallTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    // The variant that fills the caller's buffer, so that concurrent calls do not share a static
    // one.
    localtime_r(&seconds, &local);
    // `tm_year` counts from 1900 and `tm_mon` from 0, hence the two additions.
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

std::vector<std::int32_t> ConfiguredIntervals() {
    // An unset configuration gives an empty list, which ShouldShow treats as no toasts at all.
    const auto configured = Configuration::BuildConfig::Instance()->WelcomeToastIntervalDays();
    return configured ? std::vector<std::int32_t>(configured->begin(), configured->end())
                      : std::vector<std::int32_t>();
}

// Keeps the creator alive until its own toast has been shown.
plat::Task<void> ShowDetached(std::shared_ptr<WelcomeToastCreator> creator) {
    co_await creator->Show();
}

}  // namespace

std::int64_t ToFileTime(plat::WallTime time) {
    // Precision finer than 100 nanoseconds is cut off. One second after the start of 1970 gives
    // kUnixEpochAsFileTime + 10,000,000.
    return std::chrono::duration_cast<FileTimeUnit>(time.time_since_epoch()).count() + kUnixEpochAsFileTime;
}

plat::WallTime FromFileTime(std::int64_t fileTime) {
    // A time point holds about 292 years either side of 1970: a stored value beyond that (0
    // among them) saturates instead of overflowing.
    constexpr auto kPerTick = std::chrono::duration_cast<plat::WallTime::duration>(FileTimeUnit(1)).count();
    // With a nanosecond clock a tick is 100 units, so about 92,233,720,368,547,758 ticks fit on
    // either side of 1970.
    constexpr std::int64_t kMaxTicks = std::numeric_limits<plat::WallTime::rep>::max() / kPerTick;
    // The first test has to come first: it rules out values so low that the subtraction in the
    // second would itself overflow. A stored 0 passes it but lies 116,444,736,000,000,000 ticks
    // before 1970, beyond the limit, and becomes the minimum.
    if (fileTime < std::numeric_limits<std::int64_t>::min() + kUnixEpochAsFileTime ||
        fileTime - kUnixEpochAsFileTime < -kMaxTicks) {
        return plat::WallTime::min();
    }
    const std::int64_t ticks = fileTime - kUnixEpochAsFileTime;
    if (ticks > kMaxTicks) {
        return plat::WallTime::max();
    }
    // Both limits have been checked by now, so scaling the ticks up cannot overflow.
    return plat::WallTime(std::chrono::duration_cast<plat::WallTime::duration>(FileTimeUnit(ticks)));
}

WelcomeToastIndicator::WelcomeToastIndicator(std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings)
    : settings_(OrDefault(std::move(settings))) {}

bool WelcomeToastIndicator::IsEnabled() const {
    // A missing key reads as false, so the indicator is off until SetEnabled has been called.
    const bool enabled = settings_->Get<bool>(kShowToastKey, false);
    Logger::Log(std::string(enabled ? "Found" : "Did not find") + " welcome toast indicator", "IsEnabled");
    return enabled;
}

void WelcomeToastIndicator::SetEnabled() {
    settings_->Set<bool>(kShowToastKey, true);
    Logger::Log("welcome toast indicator set", "SetEnabled");
}

void WelcomeToastIndicator::Disable() {
    Logger::LogFunction("Disable");
    // Removes the key rather than storing false; both read as off.
    if (IsEnabled()) {
        (void)settings_->Remove(kShowToastKey);
    }
}

// `creator` and `strings` may be left empty and are then replaced by the generic toast creator and
// the app's resource loader. `last` has its effect in BuildXml, where it leaves out the buttons.
WelcomeToastCreator::WelcomeToastCreator(bool last,
                                         std::shared_ptr<LinkdeckPwa::WebObjects::IToastCreator> creator,
                                         Strings strings)
    : _last(last),
      _creator(creator ? std::move(creator) : std::make_shared<LinkdeckPwa::WebObjects::GenericToastCreator>()),
      strings_(strings ? std::move(strings) : Strings([](std::string_view name) {
          return plat::appmodel::ResourceLoader::GetForViewIndependentUse(Resources::kResources).GetString(name);
      })) {
    Logger::Log(std::string("This is the ") + (last ? "last " : "") + "toast", "WelcomeToastCreator");
}

// Encodes the finished activation string as a whole, on top of its own structure. ParseToastArgs
// has a second decoding pass for arguments wrapped in this way.
std::string WelcomeToastCreator::ActivationArgument(std::string_view command) {
    return LinkdeckPwa::WebObjects::PercentEncodeData(LinkdeckPwa::WebObjects::BuildToastActivationString(
        ActivationType::Activate, ToastType::Welcome, std::string(command)));
}

std::string WelcomeToastCreator::BuildXml() const {
    pugi::xml_document document;
    auto toast = document.append_child("toast");
    toast.append_attribute("activationType") = "foreground";
    // Clicking the body sends the same command as the yes button, so the last toast, which has no
    // buttons, can still be accepted.
    toast.append_attribute("launch") = ActivationArgument("try").c_str();
    auto binding = toast.append_child("visual").append_child("binding");
    binding.append_attribute("template") = "ToastGeneric";
    auto title = binding.append_child("text");
    title.append_attribute("hint-maxLines") = "1";
    title.text() = strings_("ToastWelcomeTitle").c_str();
    // The display name fills {0} of the resource text. No escaping is needed in this method, as
    // pugixml escapes text and attributes when it saves.
    const std::string text = fmt::format(fmt::runtime(strings_("ToastWelcomeText")),
                                         plat::appmodel::PackageDisplayName());
    binding.append_child("text").text() = text.c_str();
    auto image = binding.append_child("image");
    image.append_attribute("placement") = "AppLogoOverride";
    image.append_attribute("src") = std::string(kImage).c_str();
    // Leaves the buttons off the last toast, as there is no later one to postpone or refuse.
    if (!_last) {
        auto actions = toast.append_child("actions");
        // The commands must match the strings compared in OnActivated, or the answer is only
        // logged as an error.
        const struct {
            const char* activation;
            const char* content;
            const char* command;
        } buttons[] = {{"foreground", "ToastYes", "try"},
                       {"background", "ToastLater", "remindMeLater"},
                       {"background", "ToastNever", "neverShow"}};
        for (const auto& button : buttons) {
            auto action = actions.append_child("action");
            action.append_attribute("activationType") = button.activation;
            action.append_attribute("content") = strings_(button.content).c_str();
            action.append_attribute("arguments") = ActivationArgument(button.command).c_str();
        }
    }
    std::ostringstream out;
    // Written without indentation and without the XML declaration, so the result is the bare toast
    // element.
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

plat::Task<void> WelcomeToastCreator::Show() {
    co_await _creator->ShowToastV3(ToastType::Welcome, "", BuildXml(), true, -1, false, "");
}

std::shared_ptr<WelcomeToastManager> WelcomeToastManager::Instance() {
    return Brindlewave::Patterns::Singleton<WelcomeToastManager>::Instance();
}

WelcomeToastManager::WelcomeToastManager()
    : WelcomeToastManager(plat::DefaultClock(), Brindlewave::LocalSettings::LocalSettings::Instance(),
                          std::nullopt) {}

std::vector<std::int32_t> WelcomeToastManager::Intervals() const {
    // A list given to the constructor wins; otherwise the configuration is read afresh on each
    // call.
    return intervalDays_ ? *intervalDays_ : ConfiguredIntervals();
}

WelcomeToastManager::WelcomeToastManager(std::shared_ptr<plat::IClock> clock,
                                         std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings,
                                         std::optional<std::vector<std::int32_t>> intervalDays,
                                         CreatorFactory creatorFactory)
    : clock_(std::move(clock)),
      settings_(std::move(settings)),
      intervalDays_(std::move(intervalDays)),
      creatorFactory_(creatorFactory ? std::move(creatorFactory) : CreatorFactory([](bool last) {
          return std::make_shared<WelcomeToastCreator>(last);
      })) {
    // Looks at the members because the parameters are already moved from.
    if (!clock_ || !settings_) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'clock')");
    }
}

bool WelcomeToastManager::ShouldShow(bool& neverAgain) {
    neverAgain = false;
    const auto stored = settings_->Get<std::int64_t>(kPreviousToastKey, 0);
    const plat::WallTime previous = FromFileTime(stored);
    Logger::Log("Previous toast is " + (stored == 0 ? std::string("never") : LocalText(previous)), "ShouldShow");
    const plat::WallTime now = clock_->WallNow();
    // On the first run there is no earlier toast to measure from, so the current time becomes the
    // starting point and nothing is shown. The first toast thus falls due intervals[0] days later,
    // not at once.
    if (stored == 0) {
        Logger::Log("First time: Setting basic value: " + LocalText(now), "ShouldShow");
        settings_->Set<std::int64_t>(kPreviousToastKey, ToFileTime(now));
        return false;
    }
    const auto intervals = Intervals();
    // Kept in a member because Show reads it afterwards. The early return above leaves it
    // untouched.
    _instancesDisplayed = settings_->Get<std::uint32_t>(kToastInstancesKey, 0);
    Logger::Log(fmt::format("Toast was displayed {0} time(s)", _instancesDisplayed), "ShouldShow");
    // The count is also the index of the next interval, so this check keeps the lookup below
    // within the list. With three intervals, counts 0 to 2 go on and 3 ends the toasts for good.
    if (_instancesDisplayed >= intervals.size()) {
        Logger::Log("Toast should not be displayed at all", "ShouldShow");
        neverAgain = true;
        return false;
    }
    // In file-time ticks, saturating: the stored value is outside input.
    std::int64_t elapsedTicks = 0;
    // A very low stored value makes the true difference too large for 64 bits. It then counts as
    // the longest possible wait, so the toast is due instead of the result wrapping round to a
    // negative one.
    if (__builtin_sub_overflow(ToFileTime(now), stored, &elapsedTicks)) {
        elapsedTicks = stored < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    Logger::Log(fmt::format("{0} has elapsed since previous toast was displayed",
                            FormatDuration(elapsedTicks)),
                "ShouldShow");
    // Widened before multiplying, since even one day of ticks exceeds 32 bits.
    const std::int64_t intervalTicks = std::int64_t{intervals[_instancesDisplayed]} * kTicksPerDay;
    // With intervals of 1, 3 and 7 days, a count of 1 and a toast two days ago, 2 days is less
    // than 3 and the answer is no until another day has passed. If the clock was set back, the
    // elapsed time is negative and the toast waits too.
    if (elapsedTicks < intervalTicks) {
        std::int64_t dueTicks = 0;
        // The due time serves only the log line; it saturates so that an extreme stored value
        // cannot overflow here.
        if (__builtin_add_overflow(stored, intervalTicks, &dueTicks)) {
            dueTicks = std::numeric_limits<std::int64_t>::max();
        }
        Logger::Log("Toast should not be displayed yet. Should be displayed at " + LocalText(FromFileTime(dueTicks)),
                    "ShouldShow");
        return false;
    }
    Logger::Log("Toast should be displayed", "ShouldShow");
    return true;
}

plat::Task<void> WelcomeToastManager::Show() {
    const auto intervals = Intervals();
    // The test for an empty list keeps size() - 1 from wrapping round to a huge number. With three
    // intervals, a count of 2 marks the last toast.
    const bool last = !intervals.empty() && _instancesDisplayed == intervals.size() - 1;
    // The toast runs on its own while this task waits a fixed time on the injected clock, so its
    // length does not depend on the toast. Settings are not touched here; they change when an
    // answer arrives.
    plat::Detach(ShowDetached(creatorFactory_(last)));
    co_await clock_->Delay(kShowDuration);
}

void WelcomeToastManager::OnActivated(const std::string& command) {
    Logger::Log("command=" + command, "OnActivated");
    if (command == "try") {
        Logger::Log("OnYes", "OnActivated");
        // Accepting also counts as a toast and restarts the interval; switching the indicator off
        // comes on top of that.
        UpdateSettings(false);
        WelcomeToastIndicator(settings_).Disable();
    } else if (command == "remindMeLater") {
        Logger::Log("OnLater", "OnActivated");
        UpdateSettings(false);
    } else if (command == "neverShow") {
        Logger::Log("OnNever", "OnActivated");
        UpdateSettings(true);
    } else {
        Logger::Log(level_enum::err, "unexxpected command", "OnActivated");
    }
}

void WelcomeToastManager::UpdateSettings(bool never) {
    // Reads the count from settings, not from `_instancesDisplayed`, so it is right even if
    // ShouldShow has not run in this instance. From 0 it goes to 1, and the next wait is
    // intervals[1] days. For a refusal, kNeverShowCount must be at least the number of intervals,
    // since ShouldShow's count check is what ends the toasts.
    const std::uint32_t count =
        never ? kNeverShowCount : settings_->Get<std::uint32_t>(kToastInstancesKey, 0) + 1;
    settings_->Set<std::uint32_t>(kToastInstancesKey, count);
    const plat::WallTime now = clock_->WallNow();
    // The next interval runs from the moment of the answer, not from when the toast appeared.
    settings_->Set<std::int64_t>(kPreviousToastKey, ToFileTime(now));
    Logger::Log(fmt::format("Set no. of instances to {0} and previous toast time to {1}", count, LocalText(now)),
                "UpdateSettings");
}

}  // namespace LinkdeckSession::Notifications::WelcomeToast
