#include "LinkdeckSession/JavascriptEngine/JsEngineManager.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <plat/TaskCombinators.h>

#include "Common/Logging/Logger.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Helpers/TypeRegistrator.h"

namespace LinkdeckSession::JavascriptEngine {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using plat::jsengine::JavaScriptEngine;
using plat::jsengine::JavaScriptFunction;
using plat::jsengine::JavaScriptValue;
using plat::jsengine::NativeObjectDictionary;

namespace {

std::string EngineText(const std::shared_ptr<JavaScriptEngine>& engine) {
    return engine ? fmt::format("{}", fmt::ptr(engine.get())) : std::string("null");
}

}  // namespace

JsEngineManager::JsEngineManager(
    std::shared_ptr<Polyfill::IJsEnginePolyfillFactory> polyfillFactory,
    std::shared_ptr<IJsEngineScriptLoader> scriptLoader, std::shared_ptr<plat::IClock> clock)
    : _polyfillFactory(std::move(polyfillFactory)),
      _scriptLoader(std::move(scriptLoader)),
      _lock(std::source_location::current()),
      _clock(std::move(clock)) {}

std::shared_ptr<JsEngineManager> JsEngineManager::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<JsEngineManager>(
        resolver.Component<Polyfill::IJsEnginePolyfillFactory>("polyfillFactory"),
        resolver.Component<IJsEngineScriptLoader>("scriptLoader"));
}

std::string_view JsEngineManager::ToString(State state) noexcept {
    switch (state) {
        case State::Stopped:
            return "Stopped";
        case State::Started:
            return "Started";
        case State::Starting:
            return "Starting";
        case State::Halted:
            return "Halted";
    }
    return "Unknown";
}

std::string JsEngineManager::WrapScript(std::string_view code) {
    std::string text = "try {\n";
    text.append(code);
    text.append("\n} catch (e) { throw new Error(`${e.message}\\n${e.stack}`); }");
    return text;
}

std::shared_ptr<JavaScriptEngine> JsEngineManager::Engine() const {
    return _engine;
}

plat::Task<void> JsEngineManager::Start(NativeObjectDictionary webObjects) {
    auto work = [self = shared_from_this(), webObjects = std::move(webObjects)] {
        return self->StartLocked(webObjects);
    };
    return _lock.InvokeTaskLocked(std::move(work), "Start");
}

plat::Task<void> JsEngineManager::Stop() {
    auto work = [self = shared_from_this()] {
        return self->StopLocked();
    };
    return _lock.InvokeTaskLocked(std::move(work), "Stop");
}

plat::Task<void> JsEngineManager::Halt() {
    auto work = [self = shared_from_this()] {
        return self->HaltLocked();
    };
    return _lock.InvokeTaskLocked(std::move(work), "Halt");
}

plat::Task<void> JsEngineManager::StartLocked(NativeObjectDictionary webObjects) {
    if (_state.load() != State::Stopped) {
        co_return;
    }
    Logger::Log("Starting");
    _syncContext = plat::SyncContext::Current();
    _state.store(State::Starting);
    const auto script = co_await _scriptLoader->Load();
    if (!script) {
        Logger::Log("Script load failed");
        _state.store(State::Stopped);
        co_return;
    }
    co_await PrepareEnvironment(webObjects);
    Execute(*script);
    _state.store(State::Started);
    Logger::Log("Started");
}

plat::Task<void> JsEngineManager::PrepareEnvironment(const NativeObjectDictionary& webObjects) {
    plat::jsengine::JavaScriptRuntimeSettings settings;
    settings.DisableBackgroundWork = true;
    settings.EnableIdleProcessing = true;
    _runtime = std::make_unique<plat::jsengine::JavaScriptRuntime>(settings);
    _engine = _runtime->CreateEngine();
    std::weak_ptr<JsEngineManager> weak = weak_from_this();
    static_cast<void>(_engine->RuntimeExceptionRaised.Add([weak](JavaScriptEngine& engine) {
        if (auto self = weak.lock()) {
            self->OnRuntimeException(engine);
        }
    }));
    RegisterWebObjects(webObjects);
    Polyfill::Helpers::TypeRegistrator::Instance()->Reset();
    co_await AttachPolyFill();
    AttachPromiseContinuation();
    _gcTaskCancel = std::make_unique<plat::CancellationTokenSource>();
    _gcTask = GcWorkSchedule(shared_from_this(), _gcTaskCancel->Token());
}

void JsEngineManager::RegisterWebObjects(const NativeObjectDictionary& webObjects) {
    for (const auto& [name, object] : webObjects) {
        _engine->SetGlobalVariable(name, _engine->CreateWindowsRuntimeObject(object));
    }
}

plat::Task<void> JsEngineManager::AttachPolyFill() {
    auto created = _polyfillFactory->Create();
    _polyFills.insert(_polyFills.end(), created.begin(), created.end());
    for (const auto& polyfill : _polyFills) {
        co_await polyfill->Attach(*_engine);
    }
}

plat::Task<void> JsEngineManager::DetachPolyfill() {
    for (const auto& polyfill : _polyFills) {
        co_await polyfill->Detach(*_engine);
    }
    _polyFills.clear();
}

void JsEngineManager::Execute(std::string_view code) {
    static_cast<void>(_engine->Execute({std::string(kSourceName), WrapScript(code)}));
}

void JsEngineManager::AttachPromiseContinuation() {
    std::weak_ptr<JsEngineManager> weak = weak_from_this();
    std::weak_ptr<JavaScriptEngine> from = _engine;
    _engine->SetPromiseContinuationCallback([weak, from](JavaScriptEngine& engine, bool,
                                                         const JavaScriptValue&,
                                                         std::span<const JavaScriptValue> args) {
        auto self = weak.lock();
        if (!self) {
            return engine.UndefinedValue();
        }
        const auto job = self->_nextJob++;
        self->_pendingJobs.emplace(job, args.empty() || !args[0].IsFunction()
                                            ? JavaScriptFunction()
                                            : JavaScriptFunction(args[0]));
        static_cast<void>(self->_syncContext->TryPost(
            [self, job, from] { static_cast<void>(self->RunPromiseJob(job, from)); }));
        return engine.UndefinedValue();
    });
}

plat::Task<void> JsEngineManager::RunPromiseJob(std::uint64_t job,
                                                std::weak_ptr<JavaScriptEngine> from) {
    auto run = [self = shared_from_this(), job, from] {
        auto pending = self->_pendingJobs.extract(job);
        const auto handedOutBy = from.lock();
        if (pending.empty() || !handedOutBy || handedOutBy != self->_engine ||
            self->_state.load() != State::Started) {
            Logger::Log(
                "not running task, conditions arent met. engine: " + EngineText(self->_engine) +
                " state:" + std::string(ToString(self->_state.load())));
            return;
        }
        if (pending.mapped().IsEmpty()) {
            return;
        }
        try {
            const JavaScriptValue thisValue = self->_engine->UndefinedValue();
            static_cast<void>(pending.mapped().Invoke(std::span(&thisValue, 1)));
        } catch (const std::exception& error) {
            Logger::Log(level_enum::err,
                        fmt::format("promise contination invocation failed: {0}", error.what()));
        }
    };
    return _lock.InvokeLocked(std::move(run), "AttachPromiseContinuation");
}

plat::Task<void> JsEngineManager::GcWorkSchedule(std::shared_ptr<JsEngineManager> self,
                                                 plat::CancellationToken token) {
    Logger::LogFunction("GcWorkSchedule");
    while (!token.IsCancellationRequested()) {
        Logger::Log(std::string("before running task.") +
                    fmt::format(" cancelToken: {0}, engine:{1}", token.IsCancellationRequested(),
                                EngineText(self->_engine)));
        if (!self->_engine) {
            Logger::Log("Engine null, broke out.");
            co_return;
        }
        const auto next = self->_engine->RunIdleWork();
        Logger::Log(fmt::format("Just ran RunIdleWork. next in {0}..", next));
        bool cancelled = false;
        try {
            co_await self->_clock->Delay(next, token);
        } catch (const plat::OperationCanceledException&) {
            cancelled = true;
        }
        if (cancelled) {
            break;
        }
    }
    Logger::Log("cancelled");
}

void JsEngineManager::OnRuntimeException(JavaScriptEngine& engine) {
    const auto exception = engine.GetAndClearException();
    Logger::Log(level_enum::err,
                std::string("js exception ") + (exception ? exception->what() : ""));
}

plat::Task<void> JsEngineManager::HaltLocked() {
    Logger::Log("Disabling Execution");
    if (_syncContext) {
        co_await plat::SwitchTo(_syncContext);
    }
    co_await DetachPolyfill();
    _state.store(State::Halted);
    Logger::Log("Execution disabled");
}

plat::Task<void> JsEngineManager::StopLocked() {
    Logger::Log("Stopping");
    if (_syncContext) {
        co_await plat::SwitchTo(_syncContext);
    }
    co_await DetachPolyfill();
    if (_gcTaskCancel) {
        _gcTaskCancel->Cancel();
    }
    if (_gcTask.IsValid()) {
        co_await _gcTask;
    }
    _gcTask = {};
    _gcTaskCancel.reset();
    _pendingJobs.clear();
    if (_engine) {
        // Whatever was posted to the engine's context before now (timer runs, listener
        // deliveries) runs while the engine still lives.
        co_await plat::SwitchTo(_syncContext);
    }
    _engine.reset();
    if (_runtime) {
        _runtime->CollectGarbage();
        _runtime.reset();
    }
    _state.store(State::Stopped);
    Logger::Log("Stopped");
}

}  // namespace LinkdeckSession::JavascriptEngine
