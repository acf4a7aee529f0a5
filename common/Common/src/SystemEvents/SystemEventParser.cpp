#include "Common/SystemEvents/SystemEventParser.h"

#include <fmt/format.h>

#include <chrono>
#include <exception>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"

namespace Brindlewave {
namespace {

using UiCommon::level_enum;
using UiCommon::Logger;

[[nodiscard]] std::optional<std::string> TextOf(const plat::Value& value) {
    if (const auto* text = value.TryGet<std::string>()) {
        return *text;
    }
    return std::nullopt;
}

}  // namespace

SystemEventParser::SystemEventParser(std::shared_ptr<plat::IClock> clock)
    : clock_(std::move(clock)) {
    if (!clock_) {
        throw plat::ArgumentNullException("clock");
    }
}

void SystemEventParser::Parse(const plat::ValueSet& message) {
    try {
        const plat::Value* messageClass = message.Find(kClassKey);
        if (messageClass == nullptr || TextOf(*messageClass) != kSystemEventClass) {
            return;
        }
        const std::optional<std::string> name = TextOf(message.At(kEventKey));
        Logger::Log(std::string("event=") + name.value_or(""));
        if (IsNoise(name)) {
            return;
        }
        Dispatch(name);
    } catch (...) {
        Logger::Log(level_enum::err, Errors::ExceptionUtils::FullText(std::current_exception()));
    }
}

bool SystemEventParser::IsNoise(const std::optional<std::string>& name) {
    const plat::SteadyTime now = clock_->Now();
    std::lock_guard lock(mutex_);
    if (name == _lastEventSent && _lastSentEventTime) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - *_lastSentEventTime)
                .count();
        if (elapsed < NOISE_REDUCER_TIMEOUT) {
            Logger::Log(fmt::format("Event {0} was processed {1} ms ago. Skipping",
                                    name.value_or(""), elapsed));
            return true;
        }
        Logger::Log(
            fmt::format("Previously {0} was processed {1} ms ago", name.value_or(""), elapsed));
    }
    if (name == kDeviceChange) {
        return false;
    }
    _lastEventSent = name;
    _lastSentEventTime = now;
    return false;
}

void SystemEventParser::Dispatch(const std::optional<std::string>& name) {
    const plat::Event<>* event = nullptr;
    if (name == kDeviceChange) {
        event = &DeviceChange;
    } else if (name == kSleep) {
        event = &Sleep;
    } else if (name == kWakeup) {
        event = &Wakeup;
    } else if (name == kSessionEnd) {
        event = &SessionEnd;
    }
    if (event == nullptr) {
        Logger::Log(level_enum::err, std::string("Unexpected event ") + name.value_or(""));
        return;
    }
    event->Raise();
    Logger::Log(std::string("System event ") + *name + " was fired to JS");
}

}  // namespace Brindlewave
