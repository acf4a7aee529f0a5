/*
 * Runs the life of an engine: it creates the context, keeps script values and natives alive while
 * they are held, carries errors between C++ and script, and undoes all of it at teardown.
 * Finalizers and foreign threads only push to a ReleaseQueue, which Drain empties on the engine's
 * thread. Callbacks reach their EngineCore through the private data of the global object, which
 * Teardown clears. Core, queue and group depend on one another, so the order of steps in Teardown
 * and in the group's destructor matters.
 */
#include "EngineCore.h"

#include "BinderState.h"

namespace plat::jsengine::detail {

namespace {

constexpr const char* kOffThread = "JavaScript engine used off its thread";

// The global object carries its engine core, so every callback finds its engine from the
// context it is handed.
JSClassRef GlobalClass() {
    // Made once and never released; the engines share this one class.
    static const JSClassRef cls = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "global";
        return JSClassCreate(&definition);
    }();
    return cls;
}

// Returns the object with a protection the caller must undo, or null when the property is missing,
// throws or is not an object. This protection bypasses the count in EngineCore::Protect, so
// Teardown has to release each stored intrinsic by name.
JSObjectRef TakeIntrinsic(JSContextRef ctx, JSObjectRef from, const char* name) {
    JSValueRef exception = nullptr;
    const JSValueRef value = GetProperty(ctx, from, name, &exception);
    if (exception != nullptr || !JSValueIsObject(ctx, value)) {
        return nullptr;
    }
    JSObjectRef object = JSValueToObject(ctx, value, nullptr);
    JSValueProtect(ctx, object);
    return object;
}

}  // namespace

void FinalizeHolder(JSObjectRef object) noexcept {
    // The private data comes back from a void pointer, so whatever is stored in an object of a
    // holder class must be null or have its PrivateHolder base at the stored address.
    auto* holder = static_cast<PrivateHolder*>(JSObjectGetPrivate(object));
    if (holder != nullptr) {
        // Ownership passes from the dying script object to the queue; the native itself is
        // destroyed later, when the queue is emptied.
        holder->Queue().Push(std::unique_ptr<PrivateHolder>(holder));
    }
}

JSClassRef MakeHolderClass(const char* name, JSObjectCallAsFunctionCallback call,
                           JSObjectCallAsConstructorCallback construct,
                           JSObjectHasInstanceCallback hasInstance) {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = name;
    definition.callAsFunction = call;
    definition.callAsConstructor = construct;
    definition.hasInstance = hasInstance;
    definition.finalize = FinalizeHolder;
    return JSClassCreate(&definition);
}

void ReleaseQueue::Push(std::unique_ptr<PrivateHolder> holder) noexcept {
    std::lock_guard lock(mutex_);
    try {
        pending_.holders.push_back(std::move(holder));
    } catch (...) {
        // Out of memory inside a collection: leaking the holder is the lesser harm.
        static_cast<void>(holder.release());
    }
}

void ReleaseQueue::PushUnprotect(JSValueRef value) noexcept {
    std::lock_guard lock(mutex_);
    // If the push fails, the protection just lasts until Teardown, which still has the value in
    // its count.
    try {
        pending_.values.push_back(value);
    } catch (...) {
    }
}

ReleaseQueue::Batch ReleaseQueue::Take() {
    std::lock_guard lock(mutex_);
    // The batch leaves the lock before anything in it is destroyed, so a holder whose destructor
    // pushes to this queue again does not deadlock.
    return std::exchange(pending_, Batch{});
}

std::size_t ReleaseQueue::Size() const {
    std::lock_guard lock(mutex_);
    return pending_.holders.size() + pending_.values.size();
}

GroupState::GroupState(std::shared_ptr<SyncContext> context)
    : group_(JSContextGroupCreate()),
      context_(std::move(context)),
      thread_(std::this_thread::get_id()) {}

GroupState::~GroupState() {
    JSContextGroupRelease(group_);
    // The natives the last collection handed over go now, once no finalizer can run. Dropping
    // the queues alone would not free them: a native holding a script function (a handler
    // whose closure names the native's own wrapper) keeps that engine's core, and with it the
    // core's queue, alive.
    for (const auto& queue : queues_) {
        // The temporary batch dies with this statement, and its holders with it. Its queued values
        // are simply dropped, as the group they lived in has been released.
        static_cast<void>(queue->Take());
    }
}

void GroupState::Adopt(std::shared_ptr<ReleaseQueue> queue) {
    std::lock_guard lock(mutex_);
    queues_.push_back(std::move(queue));
}

void GroupState::AddEngine(std::weak_ptr<EngineCore> core) {
    std::lock_guard lock(mutex_);
    // Cores are held weakly, so expired entries are cleared at each addition and the list does not
    // keep growing as engines come and go.
    std::erase_if(engines_, [](const auto& e) { return e.expired(); });
    engines_.push_back(std::move(core));
}

// The strong references keep each core alive after the lock is released, so the caller can run
// engine code without holding mutex_.
std::vector<std::shared_ptr<EngineCore>> GroupState::Engines() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<EngineCore>> live;
    for (const auto& e : engines_) {
        if (auto core = e.lock()) {
            live.push_back(std::move(core));
        }
    }
    return live;
}

// The parameter is moved into group_, and the later initializers read the member instead, so
// group_ must stay declared ahead of them.
EngineCore::EngineCore(std::shared_ptr<GroupState> group, JavaScriptEngine& engine)
    : group_(std::move(group)),
      dispatcher_(group_->Context()),
      thread_(group_->Thread()),
      queue_(std::make_shared<ReleaseQueue>()),
      engine_(&engine) {
    group_->Adopt(queue_);
    ctx_ = JSGlobalContextCreateInGroup(group_->Group(), GlobalClass());
    const JSObjectRef global = JSContextGetGlobalObject(ctx_);
    JSObjectSetPrivate(global, this);
    // Captured before any script runs in the context, so a script that later replaces TypeError or
    // Object.keys does not change what the engine itself uses.
    intrinsics_.typeError = TakeIntrinsic(ctx_, global, "TypeError");
    intrinsics_.rangeError = TakeIntrinsic(ctx_, global, "RangeError");
    intrinsics_.weakRef = TakeIntrinsic(ctx_, global, "WeakRef");
    intrinsics_.uint8Array = TakeIntrinsic(ctx_, global, "Uint8Array");
    if (intrinsics_.weakRef != nullptr) {
        if (JSObjectRef prototype = TakeIntrinsic(ctx_, intrinsics_.weakRef, "prototype")) {
            intrinsics_.weakRefDeref = TakeIntrinsic(ctx_, prototype, "deref");
            JSValueUnprotect(ctx_, prototype);
        }
    }
    if (JSObjectRef function = TakeIntrinsic(ctx_, global, "Function")) {
        intrinsics_.functionPrototype = TakeIntrinsic(ctx_, function, "prototype");
        JSValueUnprotect(ctx_, function);
    }
    if (JSObjectRef object = TakeIntrinsic(ctx_, global, "Object")) {
        intrinsics_.objectKeys = TakeIntrinsic(ctx_, object, "keys");
        intrinsics_.defineProperty = TakeIntrinsic(ctx_, object, "defineProperty");
        JSValueUnprotect(ctx_, object);
    }
    binder_ = std::make_unique<BinderState>(*this);
}

EngineCore::~EngineCore() {
    Teardown();
}

EngineCore* EngineCore::FromContext(JSContextRef ctx) noexcept {
    return static_cast<EngineCore*>(JSObjectGetPrivate(JSContextGetGlobalObject(ctx)));
}

bool EngineCore::OnThread() const noexcept {
    return std::this_thread::get_id() == thread_;
}

void EngineCore::CheckThread() const {
    // The thread is tested first, so a foreign thread gets the thread error even when the engine
    // has ended.
    if (!OnThread()) {
        throw InvalidOperationException(kOffThread);
    }
    if (!Alive()) {
        throw ObjectDisposedException("The JavaScript engine has ended.");
    }
}

void EngineCore::Protect(JSValueRef value) {
    JSValueProtect(ctx_, value);
    // JavaScriptCore counts protections but does not list them; this map lets Teardown undo
    // exactly those still held. A value protected twice needs two Unprotect calls before its entry
    // goes.
    ++protected_[value];
}

void EngineCore::Unprotect(JSValueRef value) noexcept {
    const auto it = protected_.find(value);
    if (it == protected_.end()) {
        return;  // undone by teardown already
    }
    JSValueUnprotect(ctx_, value);
    if (--it->second == 0) {
        protected_.erase(it);
    }
}

void EngineCore::ReleaseFromAnyThread(JSValueRef value) noexcept {
    // Teardown has undone every counted protection by itself, so a handle that outlives the engine
    // has nothing left to release.
    if (!Alive()) {
        return;
    }
    if (OnThread()) {
        Unprotect(value);
    } else {
        queue_->PushUnprotect(value);
    }
}

void EngineCore::Drain() noexcept {
    // Releasing a holder may drop the last handle of another value, which queues nothing on
    // this thread, so one pass suffices.
    ReleaseQueue::Batch batch = queue_->Take();
    // After teardown the queued values need no work, as their protections are undone and the
    // context is released; the holders are still destroyed below.
    if (Alive()) {
        for (JSValueRef value : batch.values) {
            Unprotect(value);
        }
        for (auto& holder : batch.holders) {
            holder->Released(*this);
        }
    }
    batch.holders.clear();
}

std::uint64_t EngineCore::AddTeardown(std::function<void()> undo) {
    // Tokens start at 1, which leaves 0 free to mean none, and they only grow, so the ordered map
    // runs the undo work in the order it was added.
    const std::uint64_t token = ++nextTeardown_;
    teardown_.emplace(token, std::move(undo));
    return token;
}

void EngineCore::RemoveTeardown(std::uint64_t token) {
    teardown_.erase(token);
}

void EngineCore::Report(JSValueRef exception) noexcept {
    try {
        // Replaces an earlier exception that nobody fetched. It is stored before the event is
        // raised, so a handler can already take it with GetAndClearException.
        pending.emplace(ExceptionFromValue(ctx_, exception));
        if (engine_ != nullptr) {
            engine_->RuntimeExceptionRaised.Raise(*engine_);
        }
    } catch (...) {
        // Nothing may unwind into JavaScriptCore.
    }
}

void EngineCore::Teardown() noexcept {
    // Both the JavaScriptEngine destructor and this class's own come here, and the exchange lets
    // only the first call through. From now on Alive() is false, so handles dropped by the steps
    // below leave protected_ alone while it is walked.
    if (!alive_.exchange(false)) {
        return;
    }
    // Moved out first, so an undo function that calls RemoveTeardown does not alter the map being
    // walked.
    auto undo = std::move(teardown_);
    for (auto& [token, fn] : undo) {
        try {
            fn();
        } catch (...) {
        }
    }
    binder_->Teardown();
    pending.reset();
    for (const auto& [value, count] : protected_) {
        for (std::size_t i = 0; i < count; ++i) {
            JSValueUnprotect(ctx_, value);
        }
    }
    protected_.clear();
    for (JSObjectRef intrinsic :
         {intrinsics_.typeError, intrinsics_.rangeError, intrinsics_.weakRef,
          intrinsics_.weakRefDeref, intrinsics_.uint8Array, intrinsics_.objectKeys,
          intrinsics_.functionPrototype, intrinsics_.defineProperty}) {
        if (intrinsic != nullptr) {
            JSValueUnprotect(ctx_, intrinsic);
        }
    }
    // A callback that still runs in this context gets null from FromContext instead of a pointer
    // to an ended core.
    JSObjectSetPrivate(JSContextGetGlobalObject(ctx_), nullptr);
    JSGlobalContextRelease(ctx_);
    engine_ = nullptr;
    // Holders finalized so far are destroyed here, on the engine's thread. Releasing our hold
    // on the group may end it (when the runtime is gone), which finalizes the rest.
    queue_->Take().holders.clear();
    group_.reset();
    queue_->Take().holders.clear();
}

JSValueRef MakeError(JSContextRef ctx, ErrorKind kind, std::string_view message) {
    JSValueRef args[] = {MakeString(ctx, message)};
    JSValueRef exception = nullptr;
    EngineCore* core = EngineCore::FromContext(ctx);
    JSObjectRef constructor = nullptr;
    if (core != nullptr) {
        constructor = kind == ErrorKind::Type    ? core->Builtins().typeError
                      : kind == ErrorKind::Range ? core->Builtins().rangeError
                                                 : nullptr;
    }
    // A plain Error, a missing core or an intrinsic that could not be captured all end in the
    // generic call below.
    if (constructor != nullptr) {
        return JSObjectCallAsConstructor(ctx, constructor, 1, args, &exception);
    }
    return JSObjectMakeError(ctx, 1, args, &exception);
}

JSValueRef ErrorFromException(JSContextRef ctx, const std::exception_ptr& error) noexcept {
    try {
        try {
            std::rethrow_exception(error);
        } catch (const JavaScriptException& e) {
            // Script gets back the very value it threw, so its identity and extra fields survive
            // the trip through C++. Get() is null when the exception carries no value or its
            // engine has ended; then only the message is left to pass on.
            if (JSValueRef value = e.Value().Get()) {
                return value;
            }
            return MakeError(ctx, ErrorKind::Error, e.Message());
        } catch (const plat::Exception& e) {
            JSValueRef value = MakeError(ctx, ErrorKind::Error, e.Message());
            SetProperty(ctx, JSValueToObject(ctx, value, nullptr), "number",
                        JSValueMakeNumber(ctx, e.HResult()));
            return value;
        } catch (const std::exception& e) {
            JSValueRef value = MakeError(ctx, ErrorKind::Error, e.what());
            SetProperty(ctx, JSValueToObject(ctx, value, nullptr), "number",
                        JSValueMakeNumber(ctx, HResults::Exception));
            return value;
        }
    } catch (...) {
        // Reached by exceptions of types not named above, and by a failure while the error object
        // is being built.
        return JSValueMakeUndefined(ctx);
    }
}

JavaScriptException ExceptionFromValue(JSContextRef ctx, JSValueRef thrown) {
    std::string message;
    std::string stack;
    if (JSValueIsObject(ctx, thrown)) {
        JSObjectRef object = JSValueToObject(ctx, thrown, nullptr);
        JSValueRef exception = nullptr;
        const JSValueRef messageValue = GetProperty(ctx, object, "message", &exception);
        // A thrown object without a message, such as {code: 5}, is described by the text of the
        // object itself.
        if (exception == nullptr && !JSValueIsUndefined(ctx, messageValue)) {
            message = ValueText(ctx, messageValue);
        } else {
            message = ValueText(ctx, thrown);
        }
        // Reset so that a throwing message getter does not hide the stack as well.
        exception = nullptr;
        const JSValueRef stackValue = GetProperty(ctx, object, "stack", &exception);
        if (exception == nullptr && !JSValueIsUndefined(ctx, stackValue)) {
            stack = ValueText(ctx, stackValue);
        }
    } else {
        message = ValueText(ctx, thrown);
    }
    EngineCore* core = EngineCore::FromContext(ctx);
    // Making the handle needs the engine's thread and a live engine. Without a core the exception
    // carries only its texts.
    JavaScriptValue value =
        core != nullptr ? JavaScriptValue(core->shared_from_this(), thrown) : JavaScriptValue();
    return {std::move(message), std::move(stack), std::move(value)};
}

void ThrowIfException(JSContextRef ctx, JSValueRef exception) {
    if (exception != nullptr) {
        throw ExceptionFromValue(ctx, exception);
    }
}

}  // namespace plat::jsengine::detail
