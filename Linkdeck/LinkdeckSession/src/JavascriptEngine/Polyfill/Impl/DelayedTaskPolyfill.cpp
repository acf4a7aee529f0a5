#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/DelayedTaskPolyfill.h"

#include <charconv>

#include <fmt/format.h>

#include <plat/TaskCombinators.h>
#include <plat/TaskCompletionSource.h>

#include "Common/Logging/Logger.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Helpers/Common.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Helpers/TypeRegistrator.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

using Brindlewave::UiCommon::Logger;
using plat::jsengine::JavaScriptEngine;
using plat::jsengine::JavaScriptFunction;
using plat::jsengine::JavaScriptValue;

namespace {
constexpr std::int32_t kUntilCancelled = -1;
constexpr const char* kInvalidParams = "Invalid params for delayed task";
}  // namespace

struct DelayedTaskPolyfill::Call {
    JavaScriptFunction Callback;
    JavaScriptValue ThisValue;
    std::vector<JavaScriptValue> Arguments;
    JavaScriptValue Cancellable;
};

DelayedTaskPolyfill::DelayedTaskPolyfill(std::string startMethodName, std::string stopMethodName,
                                         bool runRepeatedly, std::shared_ptr<plat::IClock> clock)
    : _syncContext(plat::SyncContext::Current()),
      _startMethodName(std::move(startMethodName)),
      _stopMethodName(std::move(stopMethodName)),
      _runRepeatadly(runRepeatedly),
      _clock(std::move(clock)) {}

std::optional<std::int32_t> DelayedTaskPolyfill::ParseDelay(const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

plat::Task<void> DelayedTaskPolyfill::Attach(JavaScriptEngine& engine) {
    Logger::LogFunction("Attach");
    // The functions keep the polyfill: script may hold on to them after a detach, and a call
    // then finds it detached and schedules nothing. The engine's end lets both go; by then a
    // detach has dropped every script value the polyfill held.
    auto self = shared_from_this();
    engine.SetGlobalVariable(
        _startMethodName,
        engine.CreateFunction([self](JavaScriptEngine& e, bool, const JavaScriptValue& thisValue,
                                     std::span<const JavaScriptValue> args) {
            return self->OnStart(e, thisValue, args);
        }));
    engine.SetGlobalVariable(
        _stopMethodName,
        engine.CreateFunction(
            [self](JavaScriptEngine& e, bool, const JavaScriptValue&,
                   std::span<const JavaScriptValue> args) { return self->OnStop(e, args); }));
    _attached.store(true);
    co_return;
}

plat::Task<void> DelayedTaskPolyfill::Detach(JavaScriptEngine& engine) {
    Logger::LogFunction("Detach");
    auto registrator = Helpers::TypeRegistrator::Instance();
    registrator->Register(&engine, std::nullopt, _stopMethodName);
    registrator->Register(&engine, std::nullopt, _startMethodName);
    // Every timer is cancelled before any is awaited, so no other timer's run can slip in
    // while one is being waited for.
    auto pending = std::move(_pendingTasks);
    _pendingTasks.clear();
    for (const auto& task : pending) {
        task.CancellationToken->Cancel();
    }
    for (const auto& task : pending) {
        try {
            co_await task.Task;
        } catch (const std::exception& error) {
            Logger::Log(fmt::format("timer run failed: {0}", error.what()));
        }
    }
    pending.clear();
    _attached.store(false);
}

JavaScriptValue DelayedTaskPolyfill::OnStart(JavaScriptEngine& engine,
                                             const JavaScriptValue& thisValue,
                                             std::span<const JavaScriptValue> args) {
    if (!_attached.load()) {
        Logger::Log("Timed task requested but not attached.");
        return engine.UndefinedValue();
    }
    Logger::Log("Timed task requested");
    if (args.empty() || !args[0].IsFunction()) {
        Logger::Log(kInvalidParams);
        return engine.UndefinedValue();
    }
    std::optional<std::chrono::milliseconds> delay = std::chrono::milliseconds(0);
    if (args.size() > 1) {
        const auto parsed = ParseDelay(args[1].ToString());
        if (!parsed) {
            return engine.UndefinedValue();
        }
        if (*parsed == kUntilCancelled) {
            delay.reset();
        } else if (*parsed < 0) {
            // The wait primitive has no meaning for these: nothing is scheduled.
            Logger::Log(kInvalidParams);
            return engine.UndefinedValue();
        } else {
            delay = std::chrono::milliseconds(*parsed);
        }
    }
    auto call = std::make_shared<Call>();
    call->Callback = JavaScriptFunction(args[0]);
    call->ThisValue = thisValue;
    if (args.size() > 2) {
        call->Arguments.assign(args.begin() + 2, args.end());
    }
    plat::CancellationToken token;
    std::shared_ptr<plat::CancellationTokenSource> source;
    call->Cancellable = Helpers::Common::CreateCancellable(engine, token, source);
    auto task = Schedule(shared_from_this(), call, token, delay);
    _pendingTasks.push_back({call->Cancellable, std::move(task), std::move(source)});
    return call->Cancellable;
}

JavaScriptValue DelayedTaskPolyfill::OnStop(JavaScriptEngine& engine,
                                            std::span<const JavaScriptValue> args) {
    if (!args.empty() && args[0].IsFunction()) {
        try {
            const JavaScriptValue thisValue = engine.UndefinedValue();
            static_cast<void>(JavaScriptFunction(args[0]).Invoke(std::span(&thisValue, 1)));
        } catch (const std::exception& error) {
            Logger::Log(fmt::format("Failed calling cancel invocation: {0}", error.what()));
        }
        RemovePending(args[0]);
    }
    return engine.UndefinedValue();
}

plat::Task<void> DelayedTaskPolyfill::Wait(std::optional<std::chrono::milliseconds> delay,
                                           plat::CancellationToken token) const {
    if (delay) {
        co_await _clock->Delay(*delay, token);
        co_return;
    }
    plat::TaskCompletionSource<void> cancelled(
        plat::TaskCreationOptions::RunContinuationsAsynchronously);
    const auto registration = token.Register([cancelled]() mutable { cancelled.TrySetCanceled(); });
    co_await cancelled.GetTask();
}

plat::Task<void> DelayedTaskPolyfill::Schedule(std::shared_ptr<DelayedTaskPolyfill> self,
                                               std::shared_ptr<Call> call,
                                               plat::CancellationToken token,
                                               std::optional<std::chrono::milliseconds> delay) {
    for (;;) {
        bool cancelled = false;
        try {
            co_await self->Wait(delay, token);
        } catch (const plat::OperationCanceledException&) {
            cancelled = true;
        }
        if (cancelled || token.IsCancellationRequested() || !self->_attached.load()) {
            Logger::Log("not running task due to cancellation(1)");
            co_return;
        }
        co_await plat::SwitchTo(self->_syncContext);
        if (token.IsCancellationRequested() || !self->_attached.load()) {
            Logger::Log("not running task due to cancellation(2)");
            co_return;
        }
        Logger::Log("calling CallSafely");
        auto shouldRun = [self, token] {
            return !token.IsCancellationRequested() && self->_attached.load();
        };
        Helpers::Common::CallSafely(self->_syncContext, call->Callback, call->ThisValue,
                                    call->Arguments, std::move(shouldRun));
        if (!self->_runRepeatadly) {
            self->RemovePending(call->Cancellable);
            co_return;
        }
    }
}

void DelayedTaskPolyfill::RemovePending(const JavaScriptValue& cancellable) {
    std::erase_if(_pendingTasks, [&cancellable](const PendingTask& task) {
        return task.Cancellable.StrictEquals(cancellable);
    });
}

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
