/*
 * Turns native values into script values and back, with the converter chosen at compile time by
 * the native type. Scalars, text and bytes go straight to the helpers of Binder.h, while
 * optionals, vectors, delegates and tasks lean on the converter of the type they hold. A refused
 * value leaves as a ScriptError, and the containers add the index or key on its way out. Two paths
 * outlive the conversion: a script function kept as a delegate, and a task whose promise is
 * settled later. Both get back to the engine through RunOnEngine when they may be on another
 * thread, because a JSContextRef is only used on the engine's thread.
 */
#pragma once

// How native types cross into script and back. `Converter<T>` is the extension point: a
// specialization gives `static T FromScript(JSContextRef, JSValueRef)` (throwing ScriptError
// for a value it refuses) and `static JSValueRef ToScript(JSContextRef, const T&)`.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <plat/Task.h>
#include <plat/ValueSet.h>
#include <plat/jsengine/ClassRegistry.h>
#include <plat/jsengine/detail/Binder.h>

namespace plat::jsengine {

// Declared without a body, so a type that has no specialization fails to compile instead of
// converting by accident. The second parameter is there for std::enable_if_t, which lets one
// specialization cover a family such as the enums.
template <typename T, typename = void>
struct Converter;

// Parameters are often declared as `const std::string&`; stripping const and the reference lets
// them find Converter<std::string>.
template <typename T>
using Plain = std::remove_cvref_t<T>;

// The return type is exactly what the converter returns, which lets a span stay a view into script
// memory.
template <typename T>
[[nodiscard]] decltype(auto) FromScript(JSContextRef ctx, JSValueRef value) {
    return Converter<Plain<T>>::FromScript(ctx, value);
}
template <typename T>
[[nodiscard]] JSValueRef ToScript(JSContextRef ctx, const T& value) {
    return Converter<Plain<T>>::ToScript(ctx, value);
}

template <>
struct Converter<bool> {
    // Strict on purpose of type: 0, "" and null are refused here and not read as false by script's
    // truthiness rules.
    static bool FromScript(JSContextRef ctx, JSValueRef v) {
        if (!JSValueIsBoolean(ctx, v)) {
            throw TypeError("expected a boolean");
        }
        return JSValueToBoolean(ctx, v);
    }
    static JSValueRef ToScript(JSContextRef ctx, bool v) { return JSValueMakeBoolean(ctx, v); }
};

// bool also satisfies std::integral, so it is excluded here and keeps its own converter.
template <std::integral T>
struct Converter<T, std::enable_if_t<!std::is_same_v<T, bool>>> {
    static T FromScript(JSContextRef ctx, JSValueRef v) {
        const double number = detail::ToNumber(ctx, v);
        // NaN and the infinities have to go before the cast below, since converting them to an
        // integer is undefined behaviour.
        if (!std::isfinite(number)) {
            throw RangeError("expected a finite number");
        }
        // The fraction is dropped before the range check, so for uint8_t 255.9 becomes 255 and
        // passes, -0.5 becomes zero and passes, and 256 is refused.
        const double truncated = std::trunc(number);
        // Doubles at the ends of 64-bit ranges round up; compare against the exclusive bound.
        constexpr double kHigh = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
        // The lower bound is zero or a negative power of two, which a double holds exactly, so an
        // inclusive comparison is enough. For int64_t the upper bound comes out as 2^63, and a
        // number equal to it is refused because the type ends one below.
        constexpr double kLow = static_cast<double>(std::numeric_limits<T>::min());
        if (truncated < kLow || truncated >= kHigh) {
            throw RangeError("number out of range");
        }
        return static_cast<T>(truncated);
    }
    // A double holds integers exactly only up to 2^53; a larger 64-bit value reaches script
    // rounded to the nearest double.
    static JSValueRef ToScript(JSContextRef ctx, T v) {
        return JSValueMakeNumber(ctx, static_cast<double>(v));
    }
};

template <std::floating_point T>
struct Converter<T> {
    // Unlike the integers, NaN and the infinities are let through, since a floating-point type can
    // hold them.
    static T FromScript(JSContextRef ctx, JSValueRef v) {
        return static_cast<T>(detail::ToNumber(ctx, v));
    }
    static JSValueRef ToScript(JSContextRef ctx, T v) { return JSValueMakeNumber(ctx, v); }
};

template <typename E>
struct Converter<E, std::enable_if_t<std::is_enum_v<E>>> {
    using Underlying = std::underlying_type_t<E>;
    // The number gets the checks of the underlying type, so an enum over uint8_t takes 0 to 255.
    // Whether an enumerator has that value is not looked at, which also lets combined flags
    // through.
    static E FromScript(JSContextRef ctx, JSValueRef v) {
        return static_cast<E>(Converter<Underlying>::FromScript(ctx, v));
    }
    static JSValueRef ToScript(JSContextRef ctx, E v) {
        return JSValueMakeNumber(ctx, static_cast<double>(static_cast<Underlying>(v)));
    }
};

template <>
struct Converter<std::string> {
    static std::string FromScript(JSContextRef ctx, JSValueRef v) { return detail::ToText(ctx, v); }
    static JSValueRef ToScript(JSContextRef ctx, const std::string& v) {
        return detail::MakeString(ctx, v);
    }
};

template <typename T>
struct Converter<std::optional<T>> {
    // Null and undefined both mean "no value". An empty optional goes back as null, so an
    // undefined that makes the round trip returns as null.
    static std::optional<T> FromScript(JSContextRef ctx, JSValueRef v) {
        if (JSValueIsNull(ctx, v) || JSValueIsUndefined(ctx, v)) {
            return std::nullopt;
        }
        return Converter<T>::FromScript(ctx, v);
    }
    static JSValueRef ToScript(JSContextRef ctx, const std::optional<T>& v) {
        return v ? Converter<T>::ToScript(ctx, *v) : JSValueMakeNull(ctx);
    }
};

// Bytes take ToBytes and MakeBytes instead of the element loop of the other vectors. The vector
// owns its storage, so a native may keep it after the call, unlike the spans below.
template <>
struct Converter<std::vector<std::uint8_t>> {
    static std::vector<std::uint8_t> FromScript(JSContextRef ctx, JSValueRef v) {
        return detail::ToBytes(ctx, v);
    }
    static JSValueRef ToScript(JSContextRef ctx, const std::vector<std::uint8_t>& v) {
        return detail::MakeBytes(ctx, v);
    }
};

// A buffer the member fills: the caller's own Uint8Array, written in place.
template <>
struct Converter<std::span<std::uint8_t>> {
    // The span owns nothing and keeps nothing alive: it is good only while script's buffer exists,
    // so a member must not store it. There is no ToScript, which makes a span usable as a
    // parameter but not as a result.
    static std::span<std::uint8_t> FromScript(JSContextRef ctx, JSValueRef v) {
        if (auto view = detail::ByteView(ctx, v)) {
            return *view;
        }
        throw TypeError("expected a Uint8Array");
    }
};

// Bytes a member only reads, seen in place: a Uint8Array (its view) or an ArrayBuffer.
template <>
struct Converter<std::span<const std::uint8_t>> {
    static std::span<const std::uint8_t> FromScript(JSContextRef ctx, JSValueRef v) {
        if (auto view = detail::ByteView(ctx, v)) {
            return *view;
        }
        throw TypeError("expected a Uint8Array or an ArrayBuffer");
    }
};

template <typename T>
struct Converter<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
    static std::vector<T> FromScript(JSContextRef ctx, JSValueRef v) {
        if (!detail::IsArray(ctx, v)) {
            throw TypeError("expected an array");
        }
        JSObjectRef array = JSValueToObject(ctx, v, nullptr);
        std::vector<T> out;
        // The length is read once, before any element is converted, and it fixes how many elements
        // are fetched.
        const std::size_t n = detail::ArrayLength(ctx, array);
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            try {
                out.push_back(Converter<T>::FromScript(ctx, detail::ArrayAt(ctx, array, i)));
            } catch (const ScriptError& e) {
                // Nested arrays build up a path as the error passes through each level: a bad
                // element 0 inside element 2 reads "index 2: index 0: expected a boolean". The
                // kind, TypeError or RangeError, is kept.
                throw e.Prefixed("index " + std::to_string(i) + ": ");
            }
        }
        return out;
    }
    static JSValueRef ToScript(JSContextRef ctx, const std::vector<T>& v) {
        std::vector<JSValueRef> items;
        items.reserve(v.size());
        for (const auto& item : v) {
            items.push_back(Converter<T>::ToScript(ctx, item));
        }
        return detail::MakeArray(ctx, items);
    }
};

template <>
struct Converter<plat::ValueSet> {
    static plat::ValueSet FromScript(JSContextRef ctx, JSValueRef v) {
        return detail::ToValueSet(ctx, v);
    }
    static JSValueRef ToScript(JSContextRef ctx, const plat::ValueSet& v) {
        return detail::FromValueSet(ctx, v);
    }
};

template <>
struct Converter<plat::Value> {
    static plat::Value FromScript(JSContextRef ctx, JSValueRef v) {
        return detail::ToValue(ctx, v);
    }
    static JSValueRef ToScript(JSContextRef ctx, const plat::Value& v) {
        return detail::FromValue(ctx, v);
    }
};

template <>
struct Converter<std::map<std::string, std::string>> {
    static std::map<std::string, std::string> FromScript(JSContextRef ctx, JSValueRef v) {
        // An array is an object too, so it needs its own test; otherwise its indices would be
        // taken as keys.
        if (!JSValueIsObject(ctx, v) || detail::IsArray(ctx, v)) {
            throw TypeError("expected an object");
        }
        JSObjectRef object = JSValueToObject(ctx, v, nullptr);
        std::map<std::string, std::string> out;
        for (const auto& key : detail::Keys(ctx, object)) {
            JSValueRef exception = nullptr;
            JSValueRef item = detail::GetProperty(ctx, object, key, &exception);
            // Reading a property can run a script getter, and the getter can throw. That is
            // checked before `item` is used, and outside the try block, so such an exception
            // leaves without the key prefix.
            detail::ThrowIfException(ctx, exception);
            try {
                out.emplace(key, detail::ToText(ctx, item));
            } catch (const ScriptError& e) {
                throw e.Prefixed("key " + key + ": ");
            }
        }
        return out;
    }
    static JSValueRef ToScript(JSContextRef ctx, const std::map<std::string, std::string>& v) {
        JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
        for (const auto& [key, text] : v) {
            detail::SetProperty(ctx, object, key, detail::MakeString(ctx, text));
        }
        return object;
    }
};

template <>
struct Converter<NativeObject> {
    static NativeObject FromScript(JSContextRef ctx, JSValueRef v);
    static JSValueRef ToScript(JSContextRef ctx, const NativeObject& v) {
        return detail::Wrap(ctx, v);
    }
};

template <>
struct Converter<ScriptAny> {
    static ScriptAny FromScript(JSContextRef ctx, JSValueRef v) {
        // Wrapped natives are picked out first, so that they keep their identity as a
        // NativeObject; whatever Unwrap does not recognise is converted as a plain value.
        if (detail::Unwrap(ctx, v)) {
            return Converter<NativeObject>::FromScript(ctx, v);
        }
        return detail::ToValue(ctx, v);
    }
    static JSValueRef ToScript(JSContextRef ctx, const ScriptAny& v) {
        if (const auto* object = std::get_if<NativeObject>(&v)) {
            return detail::Wrap(ctx, *object);
        }
        return detail::FromValue(ctx, std::get<plat::Value>(v));
    }
};

// Script values pass through untouched.
template <>
struct Converter<JavaScriptValue> {
    static JavaScriptValue FromScript(JSContextRef ctx, JSValueRef v) {
        return detail::Keep(ctx, v);
    }
    static JSValueRef ToScript(JSContextRef ctx, const JavaScriptValue& v) {
        JSValueRef raw = v.Get();
        // Get returns null for an empty handle and after the engine has ended; script receives
        // undefined for both.
        return raw != nullptr ? raw : JSValueMakeUndefined(ctx);
    }
};

// Instances cross as shared pointers to their registered class (or an interface it declares).
template <typename T>
struct Converter<std::shared_ptr<T>> {
    static std::shared_ptr<T> FromScript(JSContextRef ctx, JSValueRef v) {
        if (JSValueIsNull(ctx, v) || JSValueIsUndefined(ctx, v)) {
            return nullptr;
        }
        // A cast from void adjusts no address, so the static_pointer_cast below relies on UnwrapAs
        // returning a pointer to the T part of the object. That is why T's type is passed along.
        std::shared_ptr<void> native = detail::UnwrapAs(ctx, v, std::type_index(typeid(T)));
        if (!native) {
            throw TypeError("expected a native object of the right class");
        }
        return std::static_pointer_cast<T>(native);
    }
    static JSValueRef ToScript(JSContextRef ctx, const std::shared_ptr<T>& v) {
        // The recorded type is the static T, not the object's dynamic type: a shared_ptr<Base>
        // that points to a Derived is wrapped as a Base.
        return detail::Wrap(ctx, NativeObject::Of(v));
    }
};

namespace detail {

// A script function a native keeps as a delegate. Called on the engine's thread it runs at
// once; from elsewhere a delegate without result is posted. A delegate without result has
// nobody to throw to, so its throw is reported; one with a result throws JavaScriptException
// to the native that waits for it.
template <typename Signature>
class ScriptDelegate;

template <typename R, typename... Args>
class ScriptDelegate<R(Args...)> {
public:
    explicit ScriptDelegate(JavaScriptValue function)
        : function_(std::make_shared<const JavaScriptValue>(std::move(function))) {}

    R operator()(Args... args) const {
        const std::weak_ptr<EngineCore> core = function_->Core();
        if constexpr (std::is_void_v<R>) {
            // The job can run after the caller has returned, so it holds its own share of the
            // function, and make_tuple stores reference arguments as copies.
            RunOnEngine(core, [function = function_, tuple = std::make_tuple(std::move(args)...)](
                                  JSContextRef ctx) { Call<false>(ctx, *function, tuple); });
        } else {
            // A result cannot be waited for across threads here, so a call from another thread is
            // refused before the context is touched. On the right thread the script's result
            // passes through the converter of R, whose ScriptError then reaches the native caller.
            if (!OnEngineThread(core)) {
                throw InvalidOperationException("JavaScript engine used off its thread");
            }
            JSContextRef ctx = EngineContext(core);
            return Converter<Plain<R>>::FromScript(
                ctx, Call<true>(ctx, *function_, std::make_tuple(args...)));
        }
    }

    [[nodiscard]] const JavaScriptValue& Function() const noexcept { return *function_; }

private:
    template <bool Throwing, typename Tuple>
    static JSValueRef Call(JSContextRef ctx, const JavaScriptValue& function, const Tuple& tuple) {
        return std::apply(
            [&](const auto&... items) {
                // The extra nullptr keeps the array from having zero length when there are no
                // arguments; the span below leaves it out by counting only Args. Being a local,
                // the array keeps the converted values on the machine stack for the length of the
                // call.
                const JSValueRef argv[] = {
                    Converter<Plain<decltype(items)>>::ToScript(ctx, items)..., nullptr};
                const std::span<const JSValueRef> args(argv, sizeof...(Args));
                if constexpr (Throwing) {
                    return CallThrowing(ctx, function.Get(), JSValueMakeUndefined(ctx), args);
                } else {
                    return CallReporting(ctx, function.Get(), JSValueMakeUndefined(ctx), args);
                }
            },
            tuple);
    }

    // Shared so that copies on other threads touch no engine.
    std::shared_ptr<const JavaScriptValue> function_;
};

}  // namespace detail

template <typename R, typename... Args>
struct Converter<std::function<R(Args...)>> {
    using Delegate = detail::ScriptDelegate<R(Args...)>;
    static std::function<R(Args...)> FromScript(JSContextRef ctx, JSValueRef v) {
        // Null or undefined gives an empty std::function, so a native must test it before calling;
        // invoking an empty one throws std::bad_function_call.
        if (JSValueIsNull(ctx, v) || JSValueIsUndefined(ctx, v)) {
            return {};
        }
        if (!JSValueIsObject(ctx, v) ||
            !JSObjectIsFunction(ctx, JSValueToObject(ctx, v, nullptr))) {
            throw TypeError("expected a function");
        }
        return Delegate(detail::Keep(ctx, v));
    }
    static JSValueRef ToScript(JSContextRef ctx, const std::function<R(Args...)>& v) {
        // A function that came from script with this same signature is handed back as the very
        // same script object, so comparing it with `===` holds. A native callable, an empty
        // function, or a delegate whose engine has ended becomes null.
        if (const auto* delegate = v.template target<Delegate>()) {
            if (JSValueRef raw = delegate->Function().Get()) {
                return raw;
            }
        }
        return JSValueMakeNull(ctx);
    }
};

namespace detail {

// Both parameters are taken by value because the coroutine is detached: its frame has to own them
// after the caller has returned.
template <typename T>
plat::Task<void> SettleWhenDone(plat::Task<T> task, Deferred deferred) {
    std::exception_ptr error;
    // Held by shared pointer so that copies of the settling callable share one result and never
    // copy T. For a void task the pointer stays null and is not read.
    std::shared_ptr<std::optional<T>> result;
    if constexpr (!std::is_void_v<T>) {
        result = std::make_shared<std::optional<T>>();
    }
    // A failure is stored, not rethrown: nobody awaits this coroutine, and the promise is where
    // script learns of it.
    try {
        if constexpr (std::is_void_v<T>) {
            // With ConfigureAwait(false) the coroutine may resume on any thread, so from here on
            // it makes no script value itself and leaves that to the callable given to
            // RunOnEngine.
            co_await task.ConfigureAwait(false);
        } else {
            result->emplace(co_await task.ConfigureAwait(false));
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Taken before the next statement moves `deferred` away; a moved-from handle is empty and has
    // no engine.
    const std::weak_ptr<EngineCore> core = deferred.promise.Core();
    auto settle = [deferred = std::move(deferred), error, result](JSContextRef ctx) {
        if (error) {
            Reject(deferred, error);
            return;
        }
        // Without an error the optional is certain to hold a value, since a throw from the await
        // or from emplace would have set `error`. The conversion waits until this point because it
        // needs the engine's context.
        Settle(deferred, [&](JSContextRef c) -> JSValueRef {
            if constexpr (std::is_void_v<T>) {
                return JSValueMakeUndefined(c);
            } else {
                return Converter<Plain<T>>::ToScript(c, **result);
            }
        });
        static_cast<void>(ctx);
    };
    RunOnEngine(core, std::move(settle));
}

}  // namespace detail

// An asynchronous operation is a Promise settled on the engine's thread.
template <typename T>
struct Converter<plat::Task<T>> {
    static JSValueRef ToScript(JSContextRef ctx, const plat::Task<T>& task) {
        detail::Deferred deferred = detail::MakeDeferred(ctx);
        // Read before `deferred` is moved into the coroutine, after which its handle would be
        // empty and Get would return null. The task may already be finished, so the promise must
        // be in hand before settling starts.
        JSValueRef promise = deferred.promise.Get();
        plat::Detach(detail::SettleWhenDone<T>(task, std::move(deferred)));
        return promise;
    }
};

}  // namespace plat::jsengine
