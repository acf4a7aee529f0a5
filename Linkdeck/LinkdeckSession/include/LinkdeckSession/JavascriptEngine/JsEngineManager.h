#pragma once

// The host of the background script's engine.
//
// Threads: Start, Stop and Halt may be called from any thread; each runs whole under `_lock`,
// in call order. Everything that touches the engine runs on `_syncContext`, the context current
// at Start: the body of Stop and Halt hops there, promise jobs are posted there, and the idle
// loop waits on the injected clock and resumes there.
//
// Script values: promise jobs wait in `_pendingJobs` (posted work carries only their number),
// so Stop drops every one on the engine's thread before it releases the engine; before the
// release it also lets everything already posted to the context run, so nothing queued holds a
// value of a released engine.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include <plat/Cancellation.h>
#include <plat/Clock.h>
#include <plat/ioc/Resolver.h>
#include <plat/jsengine/JavaScriptEngine.h>

#include "Common/Tasks/AsyncLock.h"
#include "LinkdeckSession/JavascriptEngine/IJsEngineController.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/IJsEnginePolyfillFactory.h"
#include "LinkdeckSession/JavascriptEngine/ScriptLoading.h"

namespace LinkdeckSession::JavascriptEngine {

class JsEngineManager final : public IJsEngineController,
                              public std::enable_shared_from_this<JsEngineManager> {
public:
    enum class State { Stopped = 0, Started = 1, Starting = 2, Halted = 3 };
    static constexpr std::string_view kSourceName = "[eval code]";

    JsEngineManager(std::shared_ptr<Polyfill::IJsEnginePolyfillFactory> polyfillFactory,
                    std::shared_ptr<IJsEngineScriptLoader> scriptLoader,
                    std::shared_ptr<plat::IClock> clock = plat::DefaultClock());
    // Takes "polyfillFactory" and "scriptLoader"; time from the process's clock.
    [[nodiscard]] static std::shared_ptr<JsEngineManager> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<void> Start(
        plat::jsengine::NativeObjectDictionary webObjects) override;
    [[nodiscard]] plat::Task<void> Stop() override;
    [[nodiscard]] plat::Task<void> Halt() override;

    [[nodiscard]] State CurrentState() const noexcept { return _state.load(); }
    // The current engine, for tests on the engine's thread; null when there is none.
    [[nodiscard]] std::shared_ptr<plat::jsengine::JavaScriptEngine> Engine() const;

    [[nodiscard]] static std::string_view ToString(State state) noexcept;
    // The script text the engine runs for `code`: a top-level throw reaches the host as one
    // Error carrying the thrown message and stack. The code sits on lines of its own, so a
    // trailing `//` comment cannot swallow the closing brace; as it sits inside a block, a
    // leading "use strict" is no directive there.
    [[nodiscard]] static std::string WrapScript(std::string_view code);

private:
    [[nodiscard]] plat::Task<void> StartLocked(plat::jsengine::NativeObjectDictionary webObjects);
    [[nodiscard]] plat::Task<void> StopLocked();
    [[nodiscard]] plat::Task<void> HaltLocked();
    [[nodiscard]] plat::Task<void> PrepareEnvironment(
        const plat::jsengine::NativeObjectDictionary& webObjects);
    void RegisterWebObjects(const plat::jsengine::NativeObjectDictionary& webObjects);
    [[nodiscard]] plat::Task<void> AttachPolyFill();
    [[nodiscard]] plat::Task<void> DetachPolyfill();
    void Execute(std::string_view code);
    void AttachPromiseContinuation();
    [[nodiscard]] plat::Task<void> RunPromiseJob(
        std::uint64_t job, std::weak_ptr<plat::jsengine::JavaScriptEngine> from);
    [[nodiscard]] static plat::Task<void> GcWorkSchedule(std::shared_ptr<JsEngineManager> self,
                                                         plat::CancellationToken token);
    void OnRuntimeException(plat::jsengine::JavaScriptEngine& engine);

    std::shared_ptr<Polyfill::IJsEnginePolyfillFactory> _polyfillFactory;
    std::shared_ptr<IJsEngineScriptLoader> _scriptLoader;
    std::vector<std::shared_ptr<Polyfill::IPolyfill>> _polyFills;
    std::atomic<State> _state{State::Stopped};
    std::shared_ptr<plat::SyncContext> _syncContext;
    std::unique_ptr<plat::jsengine::JavaScriptRuntime> _runtime;
    std::shared_ptr<plat::jsengine::JavaScriptEngine> _engine;
    plat::Task<void> _gcTask;
    std::unique_ptr<plat::CancellationTokenSource> _gcTaskCancel;
    Brindlewave::Tasks::AsyncLock _lock;
    std::shared_ptr<plat::IClock> _clock;
    // Jobs handed out by the engine and not yet run; touched on the engine's thread only.
    std::map<std::uint64_t, plat::jsengine::JavaScriptFunction> _pendingJobs;
    std::uint64_t _nextJob = 0;
};

}  // namespace LinkdeckSession::JavascriptEngine
