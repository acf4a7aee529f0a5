#pragma once

// The script engine the background script and the page run in: JavaScriptCore, in process,
// driven from one thread. A runtime is a context group bound to the synchronization context
// current when it was made; each engine is one global context of it. Every entry checks that
// it runs on the thread the runtime was made on ("JavaScript engine used off its thread").
// Values kept anywhere but the machine stack are held as `JavaScriptValue` handles, which keep
// them from the collector; a handle released on another thread queues its release for the
// engine's thread.

#include <JavaScriptCore/JavaScript.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <plat/Event.h>
#include <plat/Exception.h>
#include <plat/SyncContext.h>

namespace plat::jsengine {

class JavaScriptEngine;
class NativeObject;

namespace detail {
class EngineCore;
class GroupState;
}  // namespace detail

struct JavaScriptRuntimeSettings {
    // Kept for the callers that set them; JavaScriptCore has no counterpart for either.
    bool DisableBackgroundWork = false;
    bool EnableIdleProcessing = false;
};

struct ScriptSource {
    std::string Name;
    std::string Text;
};

namespace detail {
// One protection of a value; the last handle to let go undoes it (queued when that happens
// off the engine's thread).
class ProtectedValue {
public:
    ProtectedValue(std::shared_ptr<EngineCore> core, JSValueRef value);
    ProtectedValue(const ProtectedValue&) = delete;
    ProtectedValue& operator=(const ProtectedValue&) = delete;
    ~ProtectedValue();
    const std::shared_ptr<EngineCore> core;
    const JSValueRef value;
};
}  // namespace detail

// A script value kept alive for as long as a handle to it lives. An empty handle is
// `undefined`. Handles are shared: copying, moving and destroying them is safe on any thread;
// everything else runs on the engine's thread.
class JavaScriptValue {
public:
    JavaScriptValue() = default;
    // Protects `value` (null makes an empty handle). Must run on the engine's thread.
    JavaScriptValue(std::shared_ptr<detail::EngineCore> core, JSValueRef value);

    [[nodiscard]] bool IsEmpty() const noexcept { return !handle_; }
    // The raw value for a call into JavaScriptCore on the engine's thread; null when empty or
    // once the engine has ended.
    [[nodiscard]] JSValueRef Get() const noexcept;
    [[nodiscard]] bool IsUndefined() const;
    [[nodiscard]] bool IsFunction() const;
    // The script's own text form of the value ("undefined" when empty).
    [[nodiscard]] std::string ToString() const;
    [[nodiscard]] bool StrictEquals(const JavaScriptValue& other) const;
    // The engine the value belongs to; null when empty.
    [[nodiscard]] const std::shared_ptr<detail::EngineCore>& Core() const noexcept;

private:
    std::shared_ptr<const detail::ProtectedValue> handle_;
};

// A script exception that reached native code: its message, stack and the thrown value.
class JavaScriptException : public plat::Exception {
public:
    JavaScriptException(std::string message, std::string stack, JavaScriptValue value)
        : plat::Exception(std::move(message)), stack_(std::move(stack)), value_(std::move(value)) {}
    [[nodiscard]] const std::string& Stack() const noexcept { return stack_; }
    [[nodiscard]] const JavaScriptValue& Value() const noexcept { return value_; }
    [[nodiscard]] std::string_view TypeName() const noexcept override {
        return "JavaScriptException";
    }

private:
    std::string stack_;
    JavaScriptValue value_;
};

class JavaScriptFunction : public JavaScriptValue {
public:
    JavaScriptFunction() = default;
    // Throws InvalidOperationException when `value` is not a function.
    explicit JavaScriptFunction(JavaScriptValue value);
    // args[0] is `this` (none: undefined); the rest are the arguments. Throws
    // JavaScriptException when the script throws.
    JavaScriptValue Invoke(std::span<const JavaScriptValue> args) const;
};

// A host function: the calling engine, whether it was called with `new`, `this` and the
// arguments; it returns the call's value. A plat::Exception it throws reaches script as an
// Error with `message` and `number`; a JavaScriptException is rethrown as its value.
using JavaScriptCallableFunction = std::function<JavaScriptValue(
    JavaScriptEngine& engine, bool isConstruct, const JavaScriptValue& thisValue,
    std::span<const JavaScriptValue> args)>;

struct EngineCounters {
    std::size_t IdleRuns = 0;
    std::size_t Collections = 0;
    std::size_t LiveWrappers = 0;    // native holders whose script object has not been released
    std::size_t QueuedReleases = 0;  // finalized holders and handles waiting for the thread
};

class JavaScriptRuntime {
public:
    // Throws InvalidOperationException when the calling thread has no synchronization context.
    explicit JavaScriptRuntime(JavaScriptRuntimeSettings settings = {});
    JavaScriptRuntime(const JavaScriptRuntime&) = delete;
    JavaScriptRuntime& operator=(const JavaScriptRuntime&) = delete;
    ~JavaScriptRuntime();

    [[nodiscard]] std::shared_ptr<JavaScriptEngine> CreateEngine();
    // Asks every engine of the runtime to collect and runs their queued releases.
    void CollectGarbage();
    [[nodiscard]] const JavaScriptRuntimeSettings& Settings() const noexcept { return settings_; }

private:
    JavaScriptRuntimeSettings settings_;
    std::shared_ptr<SyncContext> context_;
    std::shared_ptr<detail::GroupState> group_;
};

class JavaScriptEngine {
public:
    static constexpr std::chrono::milliseconds kIdleWorkInterval{5000};

    // Made by JavaScriptRuntime::CreateEngine.
    explicit JavaScriptEngine(std::shared_ptr<detail::GroupState> group);
    JavaScriptEngine(const JavaScriptEngine&) = delete;
    JavaScriptEngine& operator=(const JavaScriptEngine&) = delete;
    // Ends the engine: refuses posts, removes what the binder installed in native objects,
    // releases every value, the context and the group, then runs queued releases. Must run on
    // the engine's thread.
    ~JavaScriptEngine();

    // Throws JavaScriptException when the script throws.
    JavaScriptValue Execute(const ScriptSource& source);
    void SetGlobalVariable(const std::string& name, const JavaScriptValue& value);
    [[nodiscard]] JavaScriptValue GetGlobalVariable(const std::string& name);
    [[nodiscard]] JavaScriptFunction CreateFunction(JavaScriptCallableFunction function);
    // The engine's one wrapper of a native object (null: `null`); a native whose type has no
    // registered class is an InvalidCastException.
    [[nodiscard]] JavaScriptValue CreateWindowsRuntimeObject(const NativeObject& object);
    // Puts the constructors and enumerations of `ns` and of every namespace below it on the
    // global, creating the namespace objects on the way; repeating it changes nothing.
    void InitializeWindowsRuntimeNamespace(const std::string& ns);
    [[nodiscard]] JavaScriptValue UndefinedValue();

    // Raised when script entered with nobody to throw to (listeners, delegates) threw; the
    // exception waits in GetAndClearException.
    plat::Event<JavaScriptEngine&> RuntimeExceptionRaised;
    [[nodiscard]] std::optional<JavaScriptException> GetAndClearException();

    // JavaScriptCore drains its job queue itself after the outermost call; the callback is
    // only kept, for HandPromiseJob.
    void SetPromiseContinuationCallback(JavaScriptCallableFunction callback);
    // Asks for a collection and runs queued releases; returns when idle work is due again.
    std::chrono::milliseconds RunIdleWork();
    [[nodiscard]] const std::shared_ptr<SyncContext>& Dispatcher() const noexcept;

    // Test controls.
    // Hands `job` to the continuation callback the way a host-driven engine would.
    void HandPromiseJob(const JavaScriptFunction& job);
    void SetIdleInterval(std::chrono::milliseconds interval);
    [[nodiscard]] EngineCounters Counters() const;
    // The context, for a test that forces a collection.
    [[nodiscard]] JSGlobalContextRef Context() const;

    [[nodiscard]] const std::shared_ptr<detail::EngineCore>& Core() const noexcept { return core_; }

private:
    std::shared_ptr<detail::EngineCore> core_;
    JavaScriptCallableFunction continuation_;
    std::chrono::milliseconds idleInterval_ = kIdleWorkInterval;
    std::size_t idleRuns_ = 0;
};

}  // namespace plat::jsengine
