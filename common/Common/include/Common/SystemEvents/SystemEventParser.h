#pragma once

// Turns the desktop companion's system-event messages into four events, drops the other
// messages of the same pipe, and suppresses a repeat of one occurrence that arrives within
// 500 ms of the last one let through (device changes are never suppressed).
//
// Parse runs on whatever thread the pipe delivers on, and raises the event there,
// synchronously. Messages may come from several pool threads: the record of the last
// occurrence is guarded by a mutex, which is never held while an event is raised. The
// 500 ms window is measured on the clock's steady time, so a wall-clock step (end of summer
// time, an NTP correction) neither drops nor lets through a repeat.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/ValueSet.h"

namespace Brindlewave {

class SystemEventParser {
public:
    static constexpr int NOISE_REDUCER_TIMEOUT = 500;  // milliseconds

    static constexpr const char* kClassKey = "class";
    static constexpr const char* kEventKey = "event";
    static constexpr const char* kSystemEventClass = "SystemEvent";
    static constexpr const char* kDeviceChange = "deviceChange";
    static constexpr const char* kSleep = "sleep";
    static constexpr const char* kWakeup = "wakeup";
    static constexpr const char* kSessionEnd = "sessionEnd";

    // Throws plat::ArgumentNullException for a null clock.
    explicit SystemEventParser(std::shared_ptr<plat::IClock> clock = plat::DefaultClock());

    // Raises zero or one event for `message`. Never throws: a malformed system-event message
    // or a failing subscriber is logged at err and the parser stays usable.
    void Parse(const plat::ValueSet& message);

    plat::Event<> DeviceChange;
    plat::Event<> Sleep;
    plat::Event<> Wakeup;
    plat::Event<> SessionEnd;

private:
    // True when `name` repeats the last occurrence let through within the window; otherwise
    // records it (device changes excepted).
    [[nodiscard]] bool IsNoise(const std::optional<std::string>& name);
    void Dispatch(const std::optional<std::string>& name);

    const std::shared_ptr<plat::IClock> clock_;
    std::mutex mutex_;
    std::optional<std::string> _lastEventSent;
    std::optional<plat::SteadyTime> _lastSentEventTime;
};

}  // namespace Brindlewave
