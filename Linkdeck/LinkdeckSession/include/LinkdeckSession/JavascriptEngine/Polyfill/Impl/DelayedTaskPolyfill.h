#pragma once

// The script's timers: one instance installs a start function ("setTimeout" or "setInterval")
// and its clear function. The start function returns a handle that is itself a function:
// calling it, or handing it to the clear function, cancels the timer.
//
// Delay rule (what the background script was written against): no delay is 0; otherwise the
// delay's text must be a whole decimal number of milliseconds, else nothing is scheduled and
// the result is `undefined`. -1 waits until the timer is cancelled; any other negative delay
// schedules nothing ("Invalid params for delayed task"). An interval's next wait starts when
// the call has been posted, so it measures from posting to posting.
//
// Threads: made, attached and detached on the engine's thread, which is `_syncContext`; waits
// end on the clock's threads and hop back there before they touch script or the list.
// Detach cancels every timer and awaits each first run (an interval's whole chain), so no
// script value of a timer is left once it completes.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <plat/Cancellation.h>
#include <plat/Clock.h>
#include <plat/SyncContext.h>

#include "LinkdeckSession/JavascriptEngine/Polyfill/IPolyfill.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

class DelayedTaskPolyfill final : public IPolyfill,
                                  public std::enable_shared_from_this<DelayedTaskPolyfill> {
public:
    // The context current on the calling thread (the engine's) is where runs are posted.
    DelayedTaskPolyfill(std::string startMethodName, std::string stopMethodName, bool runRepeatedly,
                        std::shared_ptr<plat::IClock> clock = plat::DefaultClock());

    plat::Task<void> Attach(plat::jsengine::JavaScriptEngine& engine) override;
    plat::Task<void> Detach(plat::jsengine::JavaScriptEngine& engine) override;

    // A delay argument's text read by the rule above: milliseconds, -1 for "until cancelled",
    // or none when it is no whole decimal number.
    [[nodiscard]] static std::optional<std::int32_t> ParseDelay(const std::string& text);

private:
    struct Call;  // what one run hands to script
    struct PendingTask {
        plat::jsengine::JavaScriptValue Cancellable;
        plat::Task<void> Task;
        std::shared_ptr<plat::CancellationTokenSource> CancellationToken;
    };

    plat::jsengine::JavaScriptValue OnStart(plat::jsengine::JavaScriptEngine& engine,
                                            const plat::jsengine::JavaScriptValue& thisValue,
                                            std::span<const plat::jsengine::JavaScriptValue> args);
    plat::jsengine::JavaScriptValue OnStop(plat::jsengine::JavaScriptEngine& engine,
                                           std::span<const plat::jsengine::JavaScriptValue> args);
    [[nodiscard]] static plat::Task<void> Schedule(std::shared_ptr<DelayedTaskPolyfill> self,
                                                   std::shared_ptr<Call> call,
                                                   plat::CancellationToken token,
                                                   std::optional<std::chrono::milliseconds> delay);
    [[nodiscard]] plat::Task<void> Wait(std::optional<std::chrono::milliseconds> delay,
                                        plat::CancellationToken token) const;
    void RemovePending(const plat::jsengine::JavaScriptValue& cancellable);

    std::vector<PendingTask> _pendingTasks;
    std::shared_ptr<plat::SyncContext> _syncContext;
    std::string _startMethodName;
    std::string _stopMethodName;
    bool _runRepeatadly;
    std::atomic<bool> _attached{false};
    std::shared_ptr<plat::IClock> _clock;
};

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
