/*
 * Puts the public runtime, engine, value and function classes on top of EngineCore. C++ enters
 * script through Execute and JavaScriptFunction::Invoke, and script calls back through CallHost,
 * which wraps the raw arguments in handles, runs the C++ function and turns its exceptions into
 * script ones. A handle protects its value from collection while it lives, and reads as empty once
 * the engine has ended. Execute, Invoke and RunIdleWork end by draining the releases that have
 * piled up. Engines are made and used on the thread that created their runtime.
 */
#include <plat/jsengine/JavaScriptEngine.h>

#include <vector>

#include "EngineCore.h"

namespace plat::jsengine {

using detail::EngineCore;

namespace {

// A host function's private data.
class FunctionHolder final : public detail::PrivateHolder {
public:
    FunctionHolder(detail::ReleaseQueue& queue, JavaScriptCallableFunction fn)
        : PrivateHolder(queue), function(std::move(fn)) {}
    JavaScriptCallableFunction function;
};

JSValueRef CallHost(JSContextRef ctx, JSObjectRef callee, JSObjectRef thisObject, std::size_t argc,
                    const JSValueRef argv[], JSValueRef* exception, bool isConstruct) noexcept {
    try {
        EngineCore* core = EngineCore::FromContext(ctx);
        auto* holder = static_cast<FunctionHolder*>(JSObjectGetPrivate(callee));
        // Without a core or an engine there is nobody to hand to the function, so the call quietly
        // yields undefined.
        if (core == nullptr || holder == nullptr || core->Engine() == nullptr) {
            return JSValueMakeUndefined(ctx);
        }
        // Keeps the core alive through the call, even if the function drops the last outside
        // reference to it.
        auto shared = core->shared_from_this();
        std::vector<JavaScriptValue> args;
        args.reserve(argc);
        for (std::size_t i = 0; i < argc; ++i) {
            // Each handle protects its argument, so the function may copy one and keep it after
            // the call returns.
            args.emplace_back(shared, argv[i]);
        }
        const JavaScriptValue self(shared,
                                   thisObject != nullptr ? thisObject : JSValueMakeUndefined(ctx));
        const JavaScriptValue result = holder->function(*core->Engine(), isConstruct, self, args);
        JSValueRef raw = result.Get();
        // An empty result, or one whose engine ended during the call, reaches script as undefined.
        return raw != nullptr ? raw : JSValueMakeUndefined(ctx);
    } catch (...) {
        *exception = detail::ErrorFromException(ctx, std::current_exception());
        return JSValueMakeUndefined(ctx);
    }
}

JSValueRef CallAsFunction(JSContextRef ctx, JSObjectRef callee, JSObjectRef thisObject,
                          std::size_t argc, const JSValueRef argv[], JSValueRef* exception) {
    return CallHost(ctx, callee, thisObject, argc, argv, exception, false);
}

JSObjectRef CallAsConstructor(JSContextRef ctx, JSObjectRef callee, std::size_t argc,
                              const JSValueRef argv[], JSValueRef* exception) {
    JSValueRef result = CallHost(ctx, callee, nullptr, argc, argv, exception, true);
    if (*exception != nullptr) {
        return nullptr;
    }
    // A constructor has to give JavaScriptCore an object. When the function returns something
    // else, say the number 5 or nothing, script receives a new plain object.
    if (!JSValueIsObject(ctx, result)) {
        return JSObjectMake(ctx, nullptr, nullptr);
    }
    return JSValueToObject(ctx, result, exception);
}

JSClassRef FunctionClass() {
    // One class serves the functions of all engines; what sets them apart is the FunctionHolder in
    // each object.
    static const JSClassRef cls =
        detail::MakeHolderClass("Function", CallAsFunction, CallAsConstructor);
    return cls;
}

}  // namespace

// ---- JavaScriptValue ----

detail::ProtectedValue::ProtectedValue(std::shared_ptr<EngineCore> c, JSValueRef v)
    : core(std::move(c)), value(v) {
    // Checked before protecting: if this throws, the destructor does not run, so no release is
    // made for a protection that was never taken.
    core->CheckThread();
    core->Protect(value);
}

detail::ProtectedValue::~ProtectedValue() {
    // The last owner of a handle may be on any thread, so the release goes through the call that
    // queues when it has to.
    core->ReleaseFromAnyThread(value);
}

JavaScriptValue::JavaScriptValue(std::shared_ptr<EngineCore> core, JSValueRef value) {
    // A null value or a missing core gives an empty handle, which the methods below treat as
    // undefined.
    if (value != nullptr && core) {
        handle_ = std::make_shared<const detail::ProtectedValue>(std::move(core), value);
    }
}

const std::shared_ptr<EngineCore>& JavaScriptValue::Core() const noexcept {
    // The empty pointer is static because the method returns a reference, which must not refer to
    // a temporary.
    static const std::shared_ptr<EngineCore> none;
    return handle_ ? handle_->core : none;
}

JSValueRef JavaScriptValue::Get() const noexcept {
    // Null covers both an empty handle and a live handle whose engine has ended, so callers test
    // this before they touch the context.
    return handle_ && handle_->core->Alive() ? handle_->value : nullptr;
}

bool JavaScriptValue::IsUndefined() const {
    // An empty value answers without a thread check, since there is no engine it could disturb.
    if (Get() == nullptr) {
        return true;
    }
    Core()->CheckThread();
    return JSValueIsUndefined(Core()->Context(), Get());
}

bool JavaScriptValue::IsFunction() const {
    if (Get() == nullptr) {
        return false;
    }
    Core()->CheckThread();
    JSContextRef ctx = Core()->Context();
    return JSValueIsObject(ctx, Get()) &&
           JSObjectIsFunction(ctx, JSValueToObject(ctx, Get(), nullptr));
}

std::string JavaScriptValue::ToString() const {
    if (Get() == nullptr) {
        return "undefined";
    }
    Core()->CheckThread();
    return detail::ValueText(Core()->Context(), Get());
}

bool JavaScriptValue::StrictEquals(const JavaScriptValue& other) const {
    if (Get() == nullptr || other.Get() == nullptr) {
        // With one side empty, the two are equal only if the other is undefined too: empty equals
        // script's undefined but not null.
        return IsUndefined() && other.IsUndefined();
    }
    Core()->CheckThread();
    return JSValueIsStrictEqual(Core()->Context(), Get(), other.Get());
}

// ---- JavaScriptFunction ----

JavaScriptFunction::JavaScriptFunction(JavaScriptValue value) : JavaScriptValue(std::move(value)) {
    // The base has already taken the value, so the test runs on the stored handle; an empty value
    // fails it as well.
    if (!IsFunction()) {
        throw InvalidOperationException("The value is not a function.");
    }
}

JavaScriptValue JavaScriptFunction::Invoke(std::span<const JavaScriptValue> args) const {
    const auto& core = Core();
    // The constructor refuses empty values, but a function that has been moved from can still
    // arrive here without a core.
    if (!core) {
        throw InvalidOperationException("The function is empty.");
    }
    core->CheckThread();
    JSContextRef ctx = core->Context();
    JSObjectRef thisObject = nullptr;
    // The first argument is the this object, so {obj, 1, 2} calls the function with obj as this
    // and two arguments. If it is absent, empty or not an object, thisObject stays null and
    // JavaScriptCore uses the global object.
    if (!args.empty() && args[0].Get() != nullptr && JSValueIsObject(ctx, args[0].Get())) {
        thisObject = JSValueToObject(ctx, args[0].Get(), nullptr);
    }
    // The raw pointers sit in heap memory, where the collector does not look for them; the handles
    // in args keep the values alive during the call.
    std::vector<JSValueRef> raw;
    for (std::size_t i = 1; i < args.size(); ++i) {
        JSValueRef v = args[i].Get();
        raw.push_back(v != nullptr ? v : JSValueMakeUndefined(ctx));
    }
    JSValueRef exception = nullptr;
    JSValueRef result = JSObjectCallAsFunction(ctx, JSValueToObject(ctx, Get(), nullptr),
                                               thisObject, raw.size(), raw.data(), &exception);
    detail::ThrowIfException(ctx, exception);
    // The result gets its protection before Drain runs, since Drain destroys natives whose
    // destructors may do further work.
    JavaScriptValue kept(core, result);
    core->Drain();
    return kept;
}

// ---- JavaScriptRuntime ----

JavaScriptRuntime::JavaScriptRuntime(JavaScriptRuntimeSettings settings)
    : settings_(settings), context_(SyncContext::Current()) {
    if (!context_) {
        throw InvalidOperationException(
            "A JavaScript runtime needs a synchronization context on the calling thread.");
    }
    // GroupState records the current thread as the one its engines belong to, so the context and
    // the group must come from the same thread.
    group_ = std::make_shared<detail::GroupState>(context_);
}

// Each live engine holds the group through its core, so the group ends with the last of them and
// not necessarily here.
JavaScriptRuntime::~JavaScriptRuntime() = default;

std::shared_ptr<JavaScriptEngine> JavaScriptRuntime::CreateEngine() {
    // Compared by hand because no core exists yet whose CheckThread could do it.
    if (std::this_thread::get_id() != group_->Thread()) {
        throw InvalidOperationException("JavaScript engine used off its thread");
    }
    auto engine = std::make_shared<JavaScriptEngine>(group_);
    // The group keeps only a weak reference, so being listed for CollectGarbage does not prolong
    // an engine's life.
    group_->AddEngine(engine->Core());
    return engine;
}

void JavaScriptRuntime::CollectGarbage() {
    // The list holds cores, and a core can outlive its engine through handles, hence the test
    // before each use.
    for (const auto& core : group_->Engines()) {
        if (core->Alive() && core->Engine() != nullptr) {
            core->CheckThread();
            core->Engine()->RunIdleWork();
        }
    }
}

// ---- JavaScriptEngine ----

JavaScriptEngine::JavaScriptEngine(std::shared_ptr<detail::GroupState> group)
    : core_(std::make_shared<EngineCore>(std::move(group), *this)) {}

JavaScriptEngine::~JavaScriptEngine() {
    // Called outright because handles may keep the core alive beyond this object, and the core
    // must not be left with a pointer to it.
    core_->Teardown();
}

JavaScriptValue JavaScriptEngine::Execute(const ScriptSource& source) {
    core_->CheckThread();
    JSContextRef ctx = core_->Context();
    const detail::JSString text = detail::MakeJSString(source.Text);
    const detail::JSString name = detail::MakeJSString(source.Name);
    JSValueRef exception = nullptr;
    // The source name shows up in stack traces, with lines counted from 1; the null object makes
    // this the global object.
    JSValueRef result = JSEvaluateScript(ctx, text.get(), nullptr, name.get(), 1, &exception);
    detail::ThrowIfException(ctx, exception);
    JavaScriptValue kept(core_, result);
    core_->Drain();
    return kept;
}

void JavaScriptEngine::SetGlobalVariable(const std::string& name, const JavaScriptValue& value) {
    core_->CheckThread();
    // An empty value has no core and passes the check; it is stored as undefined below.
    if (value.Core() && value.Core() != core_) {
        // Objects of ours remember their engine; they must not cross into another.
        throw InvalidOperationException("The value belongs to another JavaScript engine.");
    }
    JSContextRef ctx = core_->Context();
    JSValueRef raw = value.Get();
    detail::SetProperty(ctx, JSContextGetGlobalObject(ctx), name,
                        raw != nullptr ? raw : JSValueMakeUndefined(ctx));
}

JavaScriptValue JavaScriptEngine::GetGlobalVariable(const std::string& name) {
    core_->CheckThread();
    JSContextRef ctx = core_->Context();
    JSValueRef exception = nullptr;
    JSValueRef value = detail::GetProperty(ctx, JSContextGetGlobalObject(ctx), name, &exception);
    // Reading a global can run a getter, and what that throws surfaces here. A name that does not
    // exist simply gives undefined.
    detail::ThrowIfException(ctx, exception);
    return {core_, value};
}

JavaScriptFunction JavaScriptEngine::CreateFunction(JavaScriptCallableFunction function) {
    core_->CheckThread();
    // The unique_ptr owns the holder until the object exists. After that the object's finalizer is
    // the owner, and it hands the holder to this engine's queue.
    auto holder = std::make_unique<FunctionHolder>(core_->Queue(), std::move(function));
    JSObjectRef object = JSObjectMake(core_->Context(), FunctionClass(), holder.get());
    static_cast<void>(holder.release());  // owned by the object now
    // call, apply and bind come from the ordinary function prototype.
    JSObjectSetPrototype(core_->Context(), object, core_->Builtins().functionPrototype);
    return JavaScriptFunction(JavaScriptValue(core_, object));
}

JavaScriptValue JavaScriptEngine::UndefinedValue() {
    core_->CheckThread();
    return {core_, JSValueMakeUndefined(core_->Context())};
}

std::optional<JavaScriptException> JavaScriptEngine::GetAndClearException() {
    core_->CheckThread();
    // Clears the slot in the same step, so a second call returns nothing until another exception
    // is reported.
    return std::exchange(core_->pending, std::nullopt);
}

void JavaScriptEngine::SetPromiseContinuationCallback(JavaScriptCallableFunction callback) {
    core_->CheckThread();
    continuation_ = std::move(callback);
}

std::chrono::milliseconds JavaScriptEngine::RunIdleWork() {
    core_->CheckThread();
    // Collection comes before Drain so that holders whose finalizers ran in it are freed in this
    // same pass.
    JSGarbageCollect(core_->Context());
    ++idleRuns_;
    core_->Drain();
    return idleInterval_;
}

const std::shared_ptr<SyncContext>& JavaScriptEngine::Dispatcher() const noexcept {
    return core_->Dispatcher();
}

void JavaScriptEngine::HandPromiseJob(const JavaScriptFunction& job) {
    core_->CheckThread();
    // Without a callback the job is dropped, not stored, so the callback has to be set before jobs
    // arrive.
    if (!continuation_) {
        return;
    }
    const JavaScriptValue args[] = {job};
    static_cast<void>(continuation_(*this, false, UndefinedValue(), args));
}

void JavaScriptEngine::SetIdleInterval(std::chrono::milliseconds interval) {
    idleInterval_ = interval;
}

JSGlobalContextRef JavaScriptEngine::Context() const {
    core_->CheckThread();
    return core_->Context();
}

EngineCounters JavaScriptEngine::Counters() const {
    EngineCounters counters;
    counters.IdleRuns = idleRuns_;
    // Each idle run performs exactly one collection, so both counters read the same number.
    counters.Collections = idleRuns_;
    counters.LiveWrappers = core_->Queue().liveHolders.load();
    counters.QueuedReleases = core_->Queue().Size();
    return counters;
}

}  // namespace plat::jsengine
