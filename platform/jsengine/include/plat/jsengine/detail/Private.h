#pragma once

// Primitives shared by the engine and the binder's templates. Everything here runs on the
// engine's thread unless it says otherwise.

#include <JavaScriptCore/JavaScript.h>

#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace plat::jsengine {
class JavaScriptException;
}

namespace plat::jsengine::detail {

class EngineCore;
class ReleaseQueue;
class BinderState;

// What a script object of ours carries as private data. The finalizer moves it into its
// queue; the engine's thread calls Released and destroys it there.
class PrivateHolder {
public:
    explicit PrivateHolder(ReleaseQueue& queue) noexcept : queue_(&queue) {}
    PrivateHolder(const PrivateHolder&) = delete;
    PrivateHolder& operator=(const PrivateHolder&) = delete;
    virtual ~PrivateHolder() = default;
    virtual void Released(EngineCore& /*core*/) noexcept {}
    [[nodiscard]] ReleaseQueue& Queue() const noexcept { return *queue_; }

private:
    ReleaseQueue* queue_;
};

// The finalizer of every class of ours: hands the holder to its queue, calls nothing of the
// engine.
void FinalizeHolder(JSObjectRef object) noexcept;

// A class whose objects carry a PrivateHolder, released through FinalizeHolder. Made once per
// process by the caller and kept.
[[nodiscard]] JSClassRef MakeHolderClass(const char* name,
                                         JSObjectCallAsFunctionCallback call = nullptr,
                                         JSObjectCallAsConstructorCallback construct = nullptr,
                                         JSObjectHasInstanceCallback hasInstance = nullptr);

// Built-ins taken when the engine starts, before any script could replace them.
struct Intrinsics {
    JSObjectRef typeError = nullptr;
    JSObjectRef rangeError = nullptr;
    JSObjectRef weakRef = nullptr;
    JSObjectRef weakRefDeref = nullptr;
    JSObjectRef uint8Array = nullptr;
    JSObjectRef objectKeys = nullptr;
    JSObjectRef functionPrototype = nullptr;
    JSObjectRef defineProperty = nullptr;
};

struct JSStringDeleter {
    void operator()(OpaqueJSString* s) const noexcept { JSStringRelease(s); }
};
using JSString = std::unique_ptr<OpaqueJSString, JSStringDeleter>;

// Text crosses by our own UTF-8 <-> UTF-16 conversion: no cut-off at NUL, ill-formed input
// and lone surrogates become U+FFFD.
[[nodiscard]] JSString MakeJSString(std::string_view utf8);
[[nodiscard]] std::string FromJSString(JSStringRef text);
[[nodiscard]] JSValueRef MakeString(JSContextRef ctx, std::string_view utf8);
// ToString of any value; a throwing conversion gives "".
[[nodiscard]] std::string ValueText(JSContextRef ctx, JSValueRef value) noexcept;
[[nodiscard]] JSValueRef GetProperty(JSContextRef ctx, JSObjectRef object, std::string_view name,
                                     JSValueRef* exception);
void SetProperty(JSContextRef ctx, JSObjectRef object, std::string_view name, JSValueRef value);

enum class ErrorKind { Error, Type, Range };
// A new error object of `kind` with `message`.
[[nodiscard]] JSValueRef MakeError(JSContextRef ctx, ErrorKind kind, std::string_view message);
// The script value for a native failure: a JavaScriptException's own value, a plat::Exception
// as an Error with `message` and `number`, anything else as an Error with the generic code.
[[nodiscard]] JSValueRef ErrorFromException(JSContextRef ctx,
                                            const std::exception_ptr& error) noexcept;
// The exception to throw for a script value that was thrown.
[[nodiscard]] JavaScriptException ExceptionFromValue(JSContextRef ctx, JSValueRef thrown);
// Throws JavaScriptException for a non-null exception.
void ThrowIfException(JSContextRef ctx, JSValueRef exception);

}  // namespace plat::jsengine::detail
