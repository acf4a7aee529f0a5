/*
 * Runs one page inside a script engine of its own and carries its traffic to and from the web
 * view. Start prepares the global object and then runs the page's scripts, whose notify, navigate
 * and console calls reach the view through native functions. Invoke is the way in from the host
 * and turns script failures into PlatformException, while errors in page scripts and timers go to
 * the view's OnPageError. Timers sit in a map by id, shared by setTimeout, clearTimeout and the
 * firing path, so an id missing from the map means the timer is cleared or already spent.
 */
#include "PageDocument.h"

#include <JavaScriptCore/JavaScript.h>

#include <plat/Exception.h>
#include <plat/webview/InMemoryWebView.h>

namespace plat::webview {

namespace {

using jsengine::JavaScriptEngine;
using jsengine::JavaScriptException;
using jsengine::JavaScriptFunction;
using jsengine::JavaScriptValue;

// The window the page sees, over the natives handed in as arguments.
constexpr const char* kWindowScript = R"js((function (notify, href, navigate, log, setTimer, clearTimer) {
    const g = globalThis;
    g.window = g;
    g.external = { notify: text => notify(String(text)) };
    const location = { assign: url => navigate(String(url)), toString: () => href() };
    Object.defineProperty(location, 'href', {
        get: () => href(), set: url => navigate(String(url)), enumerable: true });
    g.location = location;
    const join = args => Array.prototype.map.call(args, String).join(' ');
    g.console = {
        log: function () { log('log', join(arguments)); },
        warn: function () { log('warn', join(arguments)); },
        error: function () { log('error', join(arguments)); },
    };
    g.setTimeout = function (handler, ms, ...rest) {
        const run = typeof handler === 'function' ? () => handler(...rest) : () => (0, eval)(String(handler));
        return setTimer(run, Number(ms) || 0);
    };
    g.clearTimeout = id => clearTimer(Number(id) || 0);
}))js";

// An argument the caller left out reads as empty text, so a native never indexes past the span.
std::string ArgText(std::span<const JavaScriptValue> args, std::size_t index) {
    return index < args.size() ? args[index].ToString() : std::string();
}

}  // namespace

PageDocument::PageDocument(InMemoryWebView& view, jsengine::JavaScriptRuntime& runtime, std::string uri)
    : view_(view), uri_(std::move(uri)), engine_(runtime.CreateEngine()) {
    // Takes the pending exception out of the engine as it reports it; when none is pending,
    // nothing is recorded.
    engine_->RuntimeExceptionRaised.Add([this](JavaScriptEngine& engine) {
        if (auto error = engine.GetAndClearException()) {
            view_.OnPageError(error->Message());
        }
    });
}

PageDocument::~PageDocument() {
    // Drops the timers together with the script functions paired with them while the engine those
    // functions belong to still exists.
    timers_.clear();
    engine_.reset();
}

void PageDocument::Start(const std::vector<std::string>& namespaces, const Objects& objects,
                         const Fetched& body) {
    for (const auto& ns : namespaces) {
        engine_->InitializeWindowsRuntimeNamespace(ns);
    }
    // The window comes before the objects, so an object registered under a name such as console
    // replaces the window's own, and both are in place before the first script runs.
    InstallWindow();
    for (const auto& [name, object] : objects) {
        engine_->SetGlobalVariable(name, engine_->CreateWindowsRuntimeObject(object));
        objectNames_.push_back(name);
    }
    // A script body runs whole as a single script. Any other body is scanned for inline scripts,
    // each run on its own, so one that throws is reported and the next still runs.
    if (body.Type == DocumentKind::Script) {
        RunScript(uri_, body.Body);
        return;
    }
    for (const auto& script : InlineScripts(body.Body)) {
        RunScript(uri_, script);
    }
}

void PageDocument::RunScript(const std::string& name, const std::string& text) {
    try {
        static_cast<void>(engine_->Execute({name, text}));
    } catch (const JavaScriptException& e) {
        view_.OnPageError(e.Message());
    }
}

// The natives below run only while the engine lives, and the engine lives exactly as long as
// this document, so they may hold it by reference.
void PageDocument::InstallWindow() {
    // Adapts a body taking only the engine and the arguments to the engine's callback signature,
    // dropping the flag and the receiver value.
    auto native = [this](auto body) {
        return engine_->CreateFunction(
            [body](JavaScriptEngine& engine, bool, const JavaScriptValue&,
                   std::span<const JavaScriptValue> args) -> JavaScriptValue {
                return body(engine, args);
            });
    };
    // The first entry is the receiver for the call; the other six must stay in the parameter order
    // of kWindowScript: notify, href, navigate, log, setTimer, clearTimer.
    const JavaScriptValue natives[] = {
        engine_->UndefinedValue(),
        native([this](JavaScriptEngine& e, std::span<const JavaScriptValue> args) {
            view_.OnPageNotify(ArgText(args, 0));
            return e.UndefinedValue();
        }),
        native([this](JavaScriptEngine&, std::span<const JavaScriptValue>) { return Text(uri_); }),
        native([this](JavaScriptEngine& e, std::span<const JavaScriptValue> args) {
            view_.OnPageNavigate(ArgText(args, 0));
            return e.UndefinedValue();
        }),
        native([this](JavaScriptEngine& e, std::span<const JavaScriptValue> args) {
            view_.OnPageConsole(ArgText(args, 0), ArgText(args, 1));
            return e.UndefinedValue();
        }),
        native([this](JavaScriptEngine& e, std::span<const JavaScriptValue> args) {
            // A missing, negative or NaN delay becomes zero, since NaN > 0 is false as well.
            const double ms = args.size() > 1 ? JSValueToNumber(e.Context(), args[1].Get(), nullptr) : 0.0;
            const auto due = std::chrono::duration_cast<Duration>(
                std::chrono::duration<double, std::milli>(ms > 0 ? ms : 0));
            return Number(static_cast<double>(StartTimer(JavaScriptFunction(args[0]), due)));
        }),
        native([this](JavaScriptEngine& e, std::span<const JavaScriptValue> args) {
            if (!args.empty()) {
                // Ids start at 1 and the script turns an unusable id into 0, so clearing such an
                // id erases nothing.
                timers_.erase(static_cast<std::int64_t>(JSValueToNumber(e.Context(), args[0].Get(), nullptr)));
            }
            return e.UndefinedValue();
        }),
    };
    // The script is a parenthesised function expression, so executing it yields the function,
    // which is then called once to fill the global object.
    JavaScriptFunction(engine_->Execute({"window", kWindowScript})).Invoke(natives);
}

// Registers a one-shot timer (its period is zero). The clock's callback holds only a weak
// reference and the id, so a tick arriving after the document is gone does nothing. The document
// must already be owned by a shared_ptr, or weak_from_this is empty and the timer never fires.
std::int64_t PageDocument::StartTimer(JavaScriptFunction callback, Duration due) {
    const std::int64_t id = ++nextTimer_;
    auto fire = [weak = weak_from_this(), id] {
        if (const auto self = weak.lock()) {
            self->FireTimer(id);
        }
    };
    auto timer = view_.Clock()->CreateTimer(std::move(fire), due, Duration::zero(), view_.Context());
    timers_.emplace(id, std::make_pair(std::move(timer), std::move(callback)));
    return id;
}

void PageDocument::FireTimer(std::int64_t id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    // The callback is moved out and its entry erased before the call, because the script may set
    // or clear timers, its own id included, while it runs.
    const JavaScriptFunction callback = std::move(it->second.second);
    timers_.erase(it);
    try {
        const JavaScriptValue self[] = {engine_->UndefinedValue()};
        static_cast<void>(callback.Invoke(self));
    } catch (const JavaScriptException& e) {
        view_.OnPageError(e.Message());
    }
}

// The name "eval" runs the first argument as script text; any other name must be a function on the
// global object, called with the arguments as strings.
std::string PageDocument::Invoke(const std::string& functionName, const std::vector<std::string>& args) {
    JavaScriptValue result;
    try {
        if (functionName == "eval") {
            result = engine_->Execute({"eval", args.empty() ? std::string() : args[0]});
        } else {
            const JavaScriptValue function = engine_->GetGlobalVariable(functionName);
            if (!function.IsFunction()) {
                throw PlatformException(kUnknownName, "Unknown name.");
            }
            std::vector<JavaScriptValue> call{engine_->UndefinedValue()};
            for (const auto& arg : args) {
                call.push_back(Text(arg));
            }
            result = JavaScriptFunction(function).Invoke(call);
        }
    } catch (const JavaScriptException& e) {
        throw PlatformException(kScriptError, e.Message());
    }
    const JSValueRef raw = result.Get();
    // Undefined and null come back as empty text instead of the words; 1 + 2 comes back as "3".
    if (raw == nullptr || JSValueIsUndefined(engine_->Context(), raw) || JSValueIsNull(engine_->Context(), raw)) {
        return {};
    }
    return result.ToString();
}

JavaScriptValue PageDocument::Text(const std::string& text) {
    JSStringRef string = JSStringCreateWithUTF8CString(text.c_str());
    JavaScriptValue value(engine_->Core(), JSValueMakeString(engine_->Context(), string));
    // JSStringCreateWithUTF8CString hands over a reference that must be released here; the value
    // made from the string does not depend on it.
    JSStringRelease(string);
    return value;
}

JavaScriptValue PageDocument::Number(double value) {
    return {engine_->Core(), JSValueMakeNumber(engine_->Context(), value)};
}

}  // namespace plat::webview
