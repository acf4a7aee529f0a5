#pragma once

// The binder's non-template primitives, used by the converters and the declarations. All run
// on the engine's thread inside one call unless they say otherwise.

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <plat/ValueSet.h>
#include <plat/jsengine/ClassRegistry.h>
#include <plat/jsengine/JavaScriptEngine.h>
#include <plat/jsengine/detail/Private.h>

namespace plat::jsengine::detail {

[[nodiscard]] std::shared_ptr<EngineCore> SharedCore(JSContextRef ctx);
[[nodiscard]] std::weak_ptr<EngineCore> WeakCore(JSContextRef ctx);
[[nodiscard]] JavaScriptValue Keep(JSContextRef ctx, JSValueRef value);

// The engine's one wrapper of a native (null: `null`); a type with no registered class is a
// TypeError.
[[nodiscard]] JSValueRef Wrap(JSContextRef ctx, const NativeObject& object);
struct Unwrapped {
    const ClassInfo* cls;
    const std::shared_ptr<void>* native;
};
// The native behind a wrapper of ours, or nothing for any other value.
[[nodiscard]] std::optional<Unwrapped> Unwrap(JSContextRef ctx, JSValueRef value);
// A native taken as `type` (its class or an interface it declares); null when it is none.
[[nodiscard]] std::shared_ptr<void> UnwrapAs(JSContextRef ctx, JSValueRef value,
                                             std::type_index type);

[[nodiscard]] JSValueRef MakeBytes(JSContextRef ctx, std::span<const std::uint8_t> bytes);
// The bytes of a Uint8Array or ArrayBuffer, valid until script runs again.
[[nodiscard]] std::optional<std::span<std::uint8_t>> ByteView(JSContextRef ctx, JSValueRef value);
[[nodiscard]] std::vector<std::uint8_t> ToBytes(JSContextRef ctx, JSValueRef value);

[[nodiscard]] JSValueRef MakeArray(JSContextRef ctx, std::span<const JSValueRef> items);
[[nodiscard]] bool IsArray(JSContextRef ctx, JSValueRef value);
[[nodiscard]] std::size_t ArrayLength(JSContextRef ctx, JSObjectRef array);
[[nodiscard]] JSValueRef ArrayAt(JSContextRef ctx, JSObjectRef array, std::size_t index);
// A plain object's own enumerable keys, in order.
[[nodiscard]] std::vector<std::string> Keys(JSContextRef ctx, JSObjectRef object);

[[nodiscard]] JSValueRef FromValue(JSContextRef ctx, const plat::Value& value);
[[nodiscard]] plat::Value ToValue(JSContextRef ctx, JSValueRef value);
[[nodiscard]] JSValueRef FromValueSet(JSContextRef ctx, const plat::ValueSet& set);
[[nodiscard]] plat::ValueSet ToValueSet(JSContextRef ctx, JSValueRef value);

[[nodiscard]] double ToNumber(JSContextRef ctx, JSValueRef value);  // TypeError for non-numbers
[[nodiscard]] std::string ToText(JSContextRef ctx,
                                 JSValueRef value);  // string, number, boolean, null/undefined

// Runs `work` on the engine's thread: at once when called there, else posted. Does nothing
// once the engine has ended. Safe from any thread.
void RunOnEngine(const std::weak_ptr<EngineCore>& core, std::function<void(JSContextRef)> work);
[[nodiscard]] bool OnEngineThread(const std::weak_ptr<EngineCore>& core);
// The engine's context; only on its thread while it lives.
[[nodiscard]] JSContextRef EngineContext(const std::weak_ptr<EngineCore>& core);

// Calls a script function from native code with nobody to throw to: a throw is kept for
// GetAndClearException and RuntimeExceptionRaised is raised.
JSValueRef CallReporting(JSContextRef ctx, JSValueRef function, JSValueRef thisValue,
                         std::span<const JSValueRef> args);

// Calls a script function for native code that waits for its result: a throw becomes
// JavaScriptException.
JSValueRef CallThrowing(JSContextRef ctx, JSValueRef function, JSValueRef thisValue,
                        std::span<const JSValueRef> args);

// A pending promise and what settles it.
struct Deferred {
    JavaScriptValue promise;
    JavaScriptValue resolve;
    JavaScriptValue reject;
};
[[nodiscard]] Deferred MakeDeferred(JSContextRef ctx);
// On the engine's thread: resolves with `value()`, or rejects with what it throws.
void Settle(const Deferred& deferred,
            const std::function<JSValueRef(JSContextRef)>& value) noexcept;
void Reject(const Deferred& deferred, const std::exception_ptr& error) noexcept;

// Calls every listener of a set with one event object {type, target, detail: args}. Script
// that throws is reported and the others still run.
void FireListeners(JSContextRef ctx, const std::shared_ptr<ListenerSet>& listeners,
                   std::span<const JSValueRef> args);

}  // namespace plat::jsengine::detail
