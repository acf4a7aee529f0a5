#pragma once

// Finds the phone's line in the call store: enumerates the lines once and takes the one
// whose transport is Bluetooth and whose transport device is the phone's. Used once: Start,
// GetLine, Stop.
//
// Threads: Start, GetLine and Stop on the hands-free thread; the line watcher's events are
// moved onto the hands-free thread before they touch any state.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "plat/Clock.h"
#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/phoneline/PhoneLinePlatform.h"

namespace DadAV {

class PhoneLineWatcherHelper final : public std::enable_shared_from_this<PhoneLineWatcherHelper> {
public:
    // How long GetLine waits for a matching line once the watcher has stopped.
    static constexpr std::chrono::milliseconds kLineFoundWait{500};

    [[nodiscard]] static std::shared_ptr<PhoneLineWatcherHelper> Create(
        std::string phoneDeviceId, bool enableTextReply,
        std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform =
            plat::phoneline::Platform(),
        std::shared_ptr<plat::IClock> clock = plat::DefaultClock());

    [[nodiscard]] plat::Task<bool> Start();
    // The phone's line, or null when none matched.
    [[nodiscard]] plat::Task<std::shared_ptr<plat::phoneline::IPhoneLine>> GetLine();
    void Stop();

    struct Private;
    PhoneLineWatcherHelper(Private, std::string phoneDeviceId, bool enableTextReply,
                           std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
                           std::shared_ptr<plat::IClock> clock);

private:
    static plat::Task<void> OnLineAdded(std::shared_ptr<PhoneLineWatcherHelper> self,
                                        plat::Guid lineId);

    const std::string _phoneDeviceId;
    const bool _enableTextReply;
    const std::shared_ptr<plat::phoneline::IPhoneLinePlatform> _platform;
    const std::shared_ptr<plat::IClock> _clock;

    // On the hands-free thread.
    std::shared_ptr<plat::phoneline::IPhoneLineWatcher> _phoneLineWatcher;
    plat::TaskCompletionSource<bool> _lineEnumerationCompleted;
    plat::TaskCompletionSource<void> _watcherStopped;
    plat::TaskCompletionSource<bool> _lineFound;
    std::shared_ptr<plat::phoneline::IPhoneLine> _phoneLine;
    bool _stopped = false;
    int _linesAdded = 0;
    int _lines = 0;
};

}  // namespace DadAV
