/*
 * Builds the script side of the registered classes and moves values between script and native
 * code. InitializeWindowsRuntimeNamespace places constructors and enumeration objects; `new` or a
 * converted native leads to BinderState::Wrap, which keeps one live wrapper per native. Member
 * calls enter through CallMember, which reads the function object's holder, checks `this` for
 * instance members and runs the stored Callable. Script listeners gather in a ListenerSet that is
 * attached to the native event while it has listeners. C++ exceptions are turned into script
 * errors before they reach JavaScriptCore. Script values are touched on the engine's thread;
 * RunOnEngine brings other threads there.
 */
#include <plat/jsengine/Converter.h>
#include <plat/jsengine/detail/Binder.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BinderState.h"
#include "EngineCore.h"

namespace plat::jsengine::detail {

namespace {

// Inclusive bound for whole numbers that ToValueAt turns into an int64. Beyond it a double can no
// longer tell neighbouring integers apart, so larger ones stay doubles.
constexpr double kMaxSafeInteger = 9007199254740992.0;  // 2^53

// ---- the script objects of the binder ----

enum class MemberKind { Call, ReadOnlySetter, AddListener, RemoveListener, OnGetter, OnSetter };

// Private data of one function object on a prototype or constructor. `kind` selects the branch in
// CallMember, and the other fields are filled as that branch needs them.
class MemberHolder final : public PrivateHolder {
public:
    MemberHolder(EngineCore& engine, MemberKind k, std::shared_ptr<const Callable> c,
                 const ClassInfo* owner, std::string event)
        : PrivateHolder(engine.Queue()),
          core(&engine),
          kind(k),
          callable(std::move(c)),
          cls(owner),
          eventName(std::move(event)) {}
    EngineCore* core;  // the engine the member object was made in; it dies with that engine
    MemberKind kind;
    // Null for the listener and on-handler kinds, whose branches work from `cls` and the event
    // name instead.
    std::shared_ptr<const Callable> callable;
    const ClassInfo* cls;  // null: a static, no `this` to check
    // Set for OnGetter and OnSetter. AddListener and RemoveListener leave it empty and take the
    // name from script's first argument.
    std::string eventName;
};

// Private data of a constructor object. It points at the registry's ClassInfo without owning it,
// so that record has to outlive the object.
class ConstructorHolder final : public PrivateHolder {
public:
    ConstructorHolder(ReleaseQueue& queue, const ClassInfo& c) : PrivateHolder(queue), cls(&c) {}
    const ClassInfo* cls;
};

// Must be called from inside a catch block, because it rethrows the current exception to learn its
// type. A ScriptError becomes a RangeError or TypeError with its message. The outer try takes
// everything else, including a failure while that error object is being made, so nothing escapes
// this noexcept function.
void Fail(JSContextRef ctx, JSValueRef* exception) noexcept {
    try {
        try {
            throw;
        } catch (const ScriptError& e) {
            *exception = MakeError(
                ctx, e.ErrorKind() == ScriptError::Kind::Range ? ErrorKind::Range : ErrorKind::Type,
                e.what());
        }
    } catch (...) {
        *exception = ErrorFromException(ctx, std::current_exception());
    }
}

JSClassRef WrapperClass();

// The class check has to come before the private pointer is read: another kind of object may carry
// private data of a different type, and the cast would misread it. Gives null for anything that
// isn't a wrapper.
WrapperHolder* HolderOf(JSContextRef ctx, JSValueRef value) {
    if (value == nullptr || !JSValueIsObjectOfClass(ctx, value, WrapperClass())) {
        return nullptr;
    }
    return static_cast<WrapperHolder*>(JSObjectGetPrivate(JSValueToObject(ctx, value, nullptr)));
}

// `this` of a member call is an object already: one engine call fewer on the hot path.
WrapperHolder* HolderOfThis(JSContextRef ctx, JSObjectRef thisObject) {
    if (thisObject == nullptr || !JSValueIsObjectOfClass(ctx, thisObject, WrapperClass())) {
        return nullptr;
    }
    return static_cast<WrapperHolder*>(JSObjectGetPrivate(thisObject));
}

// Accepts a wrapper of any registered class. Whether the native really fits is decided in ThisAs
// by the cast, so callers that stop here must look things up through the holder's own class.
WrapperHolder& ThisWrapper(JSContextRef ctx, JSObjectRef thisObject, const ClassInfo& cls) {
    WrapperHolder* holder = HolderOfThis(ctx, thisObject);
    if (holder == nullptr) {
        throw TypeError(cls.fullName + ": 'this' is not a " + cls.fullName);
    }
    return *holder;
}

void* ThisAs(JSContextRef ctx, JSObjectRef thisObject, const ClassInfo& cls, std::type_index type) {
    WrapperHolder& holder = ThisWrapper(ctx, thisObject, cls);
    // `type` is the Callable's selfType. For a member taken from a group this yields the address
    // of the group's part of the native, which may differ from the stored pointer.
    void* self = holder.cls->CastTo(holder.native.get(), type);
    if (self == nullptr) {
        throw TypeError(cls.fullName + ": 'this' is not a " + cls.fullName);
    }
    return self;
}

// Searches the receiver's own class, not the class whose prototype the function came from. An
// addEventListener borrowed from another wrapper therefore sees the receiver's events.
const EventInfo& FindEvent(const WrapperHolder& holder, const std::string& name) {
    const auto it = holder.cls->members.events.find(name);
    if (it == holder.cls->members.events.end()) {
        throw TypeError(holder.cls->fullName + ": no event named '" + name + "'");
    }
    return it->second;
}

// Returns the wrapper's listener set for an event and attaches it to the native event if it isn't
// attached. An empty `target` marks a detached set, so a set that was cleared earlier is reused
// and attached again.
std::shared_ptr<ListenerSet> ListenersOf(JSContextRef ctx, WrapperHolder& holder,
                                         const EventInfo& event, JSObjectRef thisObject) {
    auto& set = holder.events[event.name];
    if (!set) {
        set = std::make_shared<ListenerSet>();
        set->type = event.name;
    }
    if (set->target.IsEmpty()) {
        EngineCore& core = *EngineCore::FromContext(ctx);
        // The kept target holds the wrapper while there are listeners; otherwise script could drop
        // its last reference and lose its listeners with the collected wrapper.
        set->target = Keep(ctx, thisObject);
        // An event from a member group expects a pointer to the group's type, so the native is
        // cast to the event's selfType first.
        void* self = holder.cls->CastTo(holder.native.get(), event.selfType);
        set->unsubscribe = event.subscribe(self, holder.native, core.weak_from_this(), set);
        // Detaches the native handler when the engine is torn down. The callback holds the set
        // weakly, so the teardown list doesn't keep a set alive after its wrapper has gone.
        set->teardownToken = core.AddTeardown([weak = std::weak_ptr<ListenerSet>(set)] {
            if (const auto s = weak.lock()) {
                if (s->unsubscribe) {
                    s->unsubscribe();
                }
                s->Clear();
            }
        });
    }
    return set;
}

// Undoes ListenersOf once the last listener or handler is removed. A set with an empty target is
// already detached and is left alone, so calling this twice does no harm.
void ReleaseIfUnused(JSContextRef ctx, const std::shared_ptr<ListenerSet>& set) {
    if (!set->Empty() || set->target.IsEmpty()) {
        return;
    }
    EngineCore::FromContext(ctx)->RemoveTeardown(set->teardownToken);
    // Moved out first because Clear() resets it. The native is told last, when the set is already
    // in its detached state, so a call back into script from there finds nothing half done.
    auto unsubscribe = std::move(set->unsubscribe);
    set->Clear();
    if (unsubscribe) {
        unsubscribe();
    }
}

// The object test comes first because JSValueToObject would box a primitive and raises an
// exception for null or undefined.
bool IsFunction(JSContextRef ctx, JSValueRef value) {
    return JSValueIsObject(ctx, value) &&
           JSObjectIsFunction(ctx, JSValueToObject(ctx, value, nullptr));
}

// The one callback behind methods, property accessors, listener functions and on-handlers. It is
// called by JavaScriptCore's C code, so exceptions are caught here and handed over through
// `exception`.
JSValueRef CallMember(JSContextRef ctx, JSObjectRef callee, JSObjectRef thisObject,
                      std::size_t argc, const JSValueRef argv[], JSValueRef* exception) {
    try {
        const auto* member = static_cast<MemberHolder*>(JSObjectGetPrivate(callee));
        if (member == nullptr) {
            return JSValueMakeUndefined(ctx);
        }
        const CallFrame frame{ctx, member->core, nullptr, thisObject, argc, argv};
        switch (member->kind) {
            case MemberKind::Call: {
                CallFrame call = frame;
                // `self` is filled in a copy once the receiver has passed the check. Static
                // members skip the check and keep a null `self`.
                if (member->cls != nullptr) {
                    call.self = ThisAs(ctx, thisObject, *member->cls, member->callable->selfType);
                }
                return member->callable->Call(call);
            }
            // Reached by assigning to a property without a setter. The receiver is checked first,
            // so a wrong `this` is reported as such rather than as a read-only property. The
            // holder carries the getter's Callable to supply the names in the message.
            case MemberKind::ReadOnlySetter:
                if (member->cls != nullptr) {
                    ThisWrapper(ctx, thisObject, *member->cls);
                }
                throw TypeError(member->callable->owner + "." + member->callable->scriptName +
                                " is read-only");
            case MemberKind::AddListener:
            case MemberKind::RemoveListener: {
                WrapperHolder& holder = ThisWrapper(ctx, thisObject, *member->cls);
                // The name goes through the same EventName as the declaration. An unknown event
                // throws even when the listener isn't a function; a known event with such a
                // listener is ignored without an error.
                const std::string name = EventName(ToText(ctx, frame.Arg(0)));
                const JSValueRef listener = frame.Arg(1);
                const EventInfo& event = FindEvent(holder, name);
                if (!IsFunction(ctx, listener)) {
                    return JSValueMakeUndefined(ctx);
                }
                if (member->kind == MemberKind::AddListener) {
                    auto set = ListenersOf(ctx, holder, event, thisObject);
                    for (const auto& existing : set->listeners) {
                        // Identity is strict equality, so the same function object counts once
                        // while two functions with equal text are two listeners.
                        if (JSValueIsStrictEqual(ctx, existing.Get(), listener)) {
                            return JSValueMakeUndefined(ctx);  // a duplicate add is ignored
                        }
                    }
                    set->listeners.push_back(Keep(ctx, listener));
                } else if (const auto it = holder.events.find(name); it != holder.events.end()) {
                    // Uses find on the wrapper's sets, not ListenersOf, so removing a listener
                    // that was never added doesn't attach to the native event. Removing the last
                    // one detaches it.
                    std::erase_if(it->second->listeners, [&](const JavaScriptValue& existing) {
                        return JSValueIsStrictEqual(ctx, existing.Get(), listener);
                    });
                    ReleaseIfUnused(ctx, it->second);
                }
                return JSValueMakeUndefined(ctx);
            }
            // Reading the handler doesn't create a set or attach to the native; an event without a
            // handler reads as null.
            case MemberKind::OnGetter: {
                WrapperHolder& holder = ThisWrapper(ctx, thisObject, *member->cls);
                const auto it = holder.events.find(member->eventName);
                if (it == holder.events.end() || it->second->onHandler.IsEmpty()) {
                    return JSValueMakeNull(ctx);
                }
                return it->second->onHandler.Get();
            }
            // A function replaces the current handler, and null or undefined clears it. Anything
            // else is a TypeError, unlike addEventListener, which ignores a value that isn't a
            // function.
            case MemberKind::OnSetter: {
                WrapperHolder& holder = ThisWrapper(ctx, thisObject, *member->cls);
                const EventInfo& event = FindEvent(holder, member->eventName);
                const JSValueRef handler = frame.Arg(0);
                if (IsFunction(ctx, handler)) {
                    ListenersOf(ctx, holder, event, thisObject)->onHandler = Keep(ctx, handler);
                } else if (JSValueIsNull(ctx, handler) || JSValueIsUndefined(ctx, handler)) {
                    // Clearing looks for an existing set first; going through ListenersOf would
                    // attach to the native just to detach again.
                    if (const auto it = holder.events.find(event.name); it != holder.events.end()) {
                        it->second->onHandler = {};
                        ReleaseIfUnused(ctx, it->second);
                    }
                } else {
                    throw TypeError(member->cls->fullName + ".on" + event.name +
                                    ": expected a function or null");
                }
                return JSValueMakeUndefined(ctx);
            }
        }
        // Each kind returns or throws above, so this is reached by a value outside the enum alone.
        return JSValueMakeUndefined(ctx);
    } catch (...) {
        Fail(ctx, exception);
        return JSValueMakeUndefined(ctx);
    }
}

// Runs for `new X(...)`. The class's Callable makes the native and converts it, so what comes back
// is already the script object; the object returned to JavaScriptCore is that one.
JSObjectRef Construct(JSContextRef ctx, JSObjectRef callee, std::size_t argc,
                      const JSValueRef argv[], JSValueRef* exception) {
    try {
        EngineCore* core = EngineCore::FromContext(ctx);
        const auto* holder = static_cast<ConstructorHolder*>(JSObjectGetPrivate(callee));
        if (core == nullptr || holder == nullptr) {
            return nullptr;
        }
        const ClassInfo& cls = *holder->cls;
        if (cls.construction == Construction::None || !cls.constructor) {
            throw TypeError(cls.fullName + " cannot be constructed from script");
        }
        // Gives `new X()` its own error when the factories all need arguments. With a single
        // factory of two arguments, byArity holds 2 but not 0, so zero arguments end here and one
        // argument goes on to Call.
        if (cls.construction == Construction::Factory && argc == 0 &&
            !cls.constructor->byArity.contains(0)) {
            throw NotImplementedException();
        }
        const CallFrame frame{ctx, core, nullptr, nullptr, argc, argv};
        JSValueRef made = cls.constructor->Call(frame);
        // `new` has to yield an object, so a null or other primitive from the factory is turned
        // into an error.
        if (!JSValueIsObject(ctx, made)) {
            throw InvalidOperationException(cls.fullName + ": the factory made nothing");
        }
        return JSValueToObject(ctx, made, exception);
    } catch (...) {
        Fail(ctx, exception);
        return nullptr;
    }
}

JSValueRef CallConstructorAsFunction(JSContextRef ctx, JSObjectRef callee, JSObjectRef, std::size_t,
                                     const JSValueRef[], JSValueRef* exception) {
    const auto* holder = static_cast<ConstructorHolder*>(JSObjectGetPrivate(callee));
    *exception = MakeError(
        ctx, ErrorKind::Type,
        (holder != nullptr ? holder->cls->fullName : std::string("class")) + " needs 'new'");
    return JSValueMakeUndefined(ctx);
}

// Backs `instanceof` by asking whether the native casts to the constructor's type. The prototype
// chain plays no part, so replacing a wrapper's prototype from script doesn't change the answer.
// Values that aren't wrappers give false.
bool HasInstance(JSContextRef ctx, JSObjectRef constructor, JSValueRef candidate, JSValueRef*) {
    const auto* holder = static_cast<ConstructorHolder*>(JSObjectGetPrivate(constructor));
    const WrapperHolder* wrapper = HolderOf(ctx, candidate);
    return holder != nullptr && wrapper != nullptr &&
           wrapper->cls->CastTo(wrapper->native.get(), holder->cls->type) != nullptr;
}

// Made on first use and shared by the whole process. HolderOf recognises wrappers by this exact
// class, so there must be just one.
JSClassRef WrapperClass() {
    static const JSClassRef cls = MakeHolderClass("NativeObject");
    return cls;
}

JSClassRef MemberClass() {
    static const JSClassRef cls = MakeHolderClass("Function", CallMember);
    return cls;
}

// Adds the construct and instanceof callbacks to a callable class. A plain call without `new` goes
// to CallConstructorAsFunction, which answers with a TypeError.
JSClassRef ConstructorClass() {
    static const JSClassRef cls =
        MakeHolderClass("Function", CallConstructorAsFunction, Construct, HasInstance);
    return cls;
}

JSObjectRef MakeMember(JSContextRef ctx, MemberKind kind, std::shared_ptr<const Callable> callable,
                       const ClassInfo* cls, std::string eventName = {}) {
    EngineCore& core = *EngineCore::FromContext(ctx);
    auto holder =
        std::make_unique<MemberHolder>(core, kind, std::move(callable), cls, std::move(eventName));
    JSObjectRef object = JSObjectMake(ctx, MemberClass(), holder.get());
    // The object owns the holder from here on, and its finalizer passes it to the release queue.
    // Releasing after JSObjectMake leaves no moment without an owner.
    static_cast<void>(holder.release());
    // Objects made from a custom class don't inherit from Function.prototype by themselves.
    // Setting it gives members `call`, `apply` and `bind`.
    JSObjectSetPrototype(ctx, object, core.Builtins().functionPrototype);
    return object;
}

// Goes through Object.defineProperty because JSObjectSetProperty can set values but not accessors.
// The function was captured at engine start, so a script that replaces it has no effect here.
// `configurable` is left out and defaults to false, which keeps script from deleting or redefining
// the accessor.
void DefineAccessor(JSContextRef ctx, JSObjectRef target, const std::string& name,
                    JSObjectRef getter, JSObjectRef setter) {
    JSObjectRef descriptor = JSObjectMake(ctx, nullptr, nullptr);
    SetProperty(ctx, descriptor, "get", getter);
    SetProperty(ctx, descriptor, "set", setter);
    SetProperty(ctx, descriptor, "enumerable", JSValueMakeBoolean(ctx, true));
    const JSValueRef args[] = {target, MakeString(ctx, name), descriptor};
    JSValueRef exception = nullptr;
    JSObjectCallAsFunction(ctx, EngineCore::FromContext(ctx)->Builtins().defineProperty, nullptr, 3,
                           args, &exception);
    ThrowIfException(ctx, exception);
}

// Hidden from enumeration and protected from deletion, but not read-only: script may still assign
// another value over it.
void DefineHidden(JSContextRef ctx, JSObjectRef target, const std::string& name, JSValueRef value) {
    JSValueRef exception = nullptr;
    JSObjectSetProperty(ctx, target, MakeJSString(name).get(), value,
                        kJSPropertyAttributeDontEnum | kJSPropertyAttributeDontDelete, &exception);
    ThrowIfException(ctx, exception);
}

// Methods and properties of a member table; `cls` null for statics.
void DefineMembers(JSContextRef ctx, JSObjectRef target, const MemberTable& table,
                   const ClassInfo* cls) {
    for (const auto& [name, callable] : table.methods) {
        DefineHidden(ctx, target, name, MakeMember(ctx, MemberKind::Call, callable, cls));
    }
    for (const auto& [name, property] : table.properties) {
        JSObjectRef getter = MakeMember(ctx, MemberKind::Call, property.getter, cls);
        // A read-only property still gets a setter, so that assigning to it raises an error
        // instead of being ignored in sloppy mode.
        JSObjectRef setter =
            property.setter ? MakeMember(ctx, MemberKind::Call, property.setter, cls)
                            : MakeMember(ctx, MemberKind::ReadOnlySetter, property.getter, cls);
        DefineAccessor(ctx, target, name, getter, setter);
    }
}

// ---- values ----

void AppendKey(std::string& path, const std::string& key) {
    path = path.empty() ? key : path + "." + key;
}

// Converts depth first. `path` names the place for error messages, and `open` lists the objects
// between the root and this value, which is how a cycle is found. The result is a copy that shares
// nothing with the script object.
Value ToValueAt(JSContextRef ctx, JSValueRef value, const std::string& path,
                std::vector<JSObjectRef>& open) {
    // Builds the error for the caller to throw. For `{a: [1, f]}` with a function f, the path
    // grows from "a" to "a.1" and the text reads "key 'a.1': a function cannot cross".
    auto refuse = [&](const std::string& what) {
        return TypeError((path.empty() ? std::string() : "key '" + path + "': ") + what);
    };
    switch (JSValueGetType(ctx, value)) {
        case kJSTypeUndefined:
        case kJSTypeNull:
            return nullptr;
        case kJSTypeBoolean:
            return JSValueToBoolean(ctx, value);
        case kJSTypeNumber: {
            const double n = JSValueToNumber(ctx, value, nullptr);
            // Whole numbers take the narrowest fit: 5 becomes an int32, 3000000000 an int64, and
            // 1.5 stays a double. NaN fails the comparison and infinity fails isfinite, so both
            // stay doubles. Negative zero becomes the integer 0.
            if (std::trunc(n) == n && std::isfinite(n)) {
                if (n >= -2147483648.0 && n <= 2147483647.0) {
                    return static_cast<std::int32_t>(n);
                }
                if (std::fabs(n) <= kMaxSafeInteger) {
                    return static_cast<std::int64_t>(n);
                }
            }
            return n;
        }
        case kJSTypeString:
            return ToText(ctx, value);
        case kJSTypeSymbol:
            throw refuse("a symbol cannot cross");
        case kJSTypeObject:
            break;
        default:
            throw refuse("a value of this kind cannot cross");
    }
    JSObjectRef object = JSValueToObject(ctx, value, nullptr);
    // Functions, wrappers and binary data are objects too, so they are sorted out before the
    // generic branch, which would otherwise read them as sets of keys.
    if (JSObjectIsFunction(ctx, object)) {
        throw refuse("a function cannot cross");
    }
    if (HolderOf(ctx, value) != nullptr) {
        throw refuse("a native object cannot cross");
    }
    if (JSValueGetTypedArrayType(ctx, value, nullptr) != kJSTypedArrayTypeNone) {
        return ToBytes(ctx, value);
    }
    // `open` holds ancestors, not everything seen. An object used twice side by side, as in `{a:
    // s, b: s}`, is converted twice; one that contains itself is refused before the recursion can
    // run without end.
    if (std::find(open.begin(), open.end(), object) != open.end()) {
        throw refuse("a cycle cannot cross");
    }
    open.push_back(object);
    Value result;
    if (JSValueIsArray(ctx, value)) {
        Value::Array items;
        const std::size_t n = ArrayLength(ctx, object);
        // The length is read once before the loop. Reading an element may run script, and a hole
        // reads as undefined, which becomes a null value.
        for (std::size_t i = 0; i < n; ++i) {
            std::string at = path;
            AppendKey(at, std::to_string(i));
            items.push_back(ToValueAt(ctx, ArrayAt(ctx, object, i), at, open));
        }
        result = std::move(items);
    } else {
        ValueSet set;
        for (const auto& key : Keys(ctx, object)) {
            JSValueRef exception = nullptr;
            JSValueRef item = GetProperty(ctx, object, key, &exception);
            // Reading a property can run a getter. What it throws is passed on as a
            // JavaScriptException and ends the whole conversion.
            ThrowIfException(ctx, exception);
            std::string at = path;
            AppendKey(at, key);
            set.Insert(key, ToValueAt(ctx, item, at, open));
        }
        result = std::move(set);
    }
    // Leaves the list of ancestors again so that a sibling may refer to the same object.
    open.pop_back();
    return result;
}

}  // namespace

// ---- listener sets and wrappers ----

void ListenerSet::Clear() noexcept {
    // Brings the set back to its detached state but keeps `type`, so it can be attached again.
    // `unsubscribe` is dropped without being called; callers that need to detach must run it or
    // move it out first.
    listeners.clear();
    onHandler = {};
    target = {};
    unsubscribe = nullptr;
}

// The shared pointer makes the wrapper a co-owner of the native until the holder is destroyed. The
// queue counts holders, so the destructor has to be able to reach it.
WrapperHolder::WrapperHolder(ReleaseQueue& queue, const ClassInfo& c, std::shared_ptr<void> n,
                             std::uint64_t i)
    : PrivateHolder(queue), cls(&c), native(std::move(n)), id(i) {
    ++queue.liveHolders;
}

WrapperHolder::~WrapperHolder() {
    --Queue().liveHolders;
}

// Clears the identity entry. The id goes along because the same native may have a newer wrapper by
// now.
void WrapperHolder::Released(EngineCore& core) noexcept {
    core.Binder().Forget(native.get(), id);
}

// Drops the script values the binder keeps: the weak references, prototypes, constructors and
// enumeration objects.
void BinderState::Teardown() noexcept {
    identity_.clear();
    classes_.clear();
    enums_.clear();
}

// Returns the same script object for the same native as long as that object lives, so script can
// compare with `===` and keep its own properties on it. The map holds a WeakRef, since a strong
// entry would keep the wrapper and its native alive for the engine's lifetime.
JSValueRef BinderState::Wrap(JSContextRef ctx, const ClassInfo& cls,
                             const std::shared_ptr<void>& native) {
    const Intrinsics& builtins = core_.Builtins();
    if (const auto it = identity_.find(native.get()); it != identity_.end()) {
        JSValueRef exception = nullptr;
        // Calls WeakRef's deref with the captured built-in. It gives undefined once the wrapper
        // has been collected, which HolderOf rejects.
        JSValueRef target = JSObjectCallAsFunction(
            ctx, builtins.weakRefDeref, JSValueToObject(ctx, it->second.weak.Get(), nullptr), 0,
            nullptr, &exception);
        if (exception == nullptr && HolderOf(ctx, target) != nullptr) {
            return target;
        }
        identity_.erase(it);  // collected; its holder's release will find a newer id
    }
    auto holder = std::make_unique<WrapperHolder>(core_.Queue(), cls, native, ++nextId_);
    // Read before release(), which leaves `holder` null.
    const std::uint64_t id = holder->id;
    JSObjectRef object = JSObjectMake(ctx, WrapperClass(), holder.get());
    static_cast<void>(holder.release());
    JSObjectSetPrototype(ctx, object, Prototype(ctx, cls));
    JSValueRef exception = nullptr;
    const JSValueRef args[] = {object};
    JSObjectRef weak = JSObjectCallAsConstructor(ctx, builtins.weakRef, 1, args, &exception);
    ThrowIfException(ctx, exception);
    // What is kept strongly is the WeakRef object, not the wrapper it refers to.
    identity_.emplace(native.get(), Identity{Keep(ctx, weak), id});
    return object;
}

// Erases the entry when it still belongs to the released wrapper. If wrapper 7 is collected and
// the native gets wrapper 8 before 7 is released, the late call arrives with id 7, finds 8 and
// leaves the entry alone.
void BinderState::Forget(void* native, std::uint64_t id) noexcept {
    if (const auto it = identity_.find(native); it != identity_.end() && it->second.id == id) {
        identity_.erase(it);
    }
}

// Built on the first wrap or constructor request and then shared by all wrappers of the class in
// this engine.
JSObjectRef BinderState::Prototype(JSContextRef ctx, const ClassInfo& cls) {
    ClassObjects& objects = classes_[&cls];
    if (objects.prototype.IsEmpty()) {
        JSObjectRef prototype = JSObjectMake(ctx, nullptr, nullptr);
        // Stored before the members are defined, so the object is held while the many allocations
        // below could start a collection.
        objects.prototype = Keep(ctx, prototype);
        DefineMembers(ctx, prototype, cls.members, &cls);
        // A class without events gets no listener functions at all.
        if (!cls.members.events.empty()) {
            DefineHidden(ctx, prototype, "addEventListener",
                         MakeMember(ctx, MemberKind::AddListener, nullptr, &cls));
            DefineHidden(ctx, prototype, "removeEventListener",
                         MakeMember(ctx, MemberKind::RemoveListener, nullptr, &cls));
            for (const auto& [name, event] : cls.members.events) {
                DefineAccessor(ctx, prototype, "on" + name,
                               MakeMember(ctx, MemberKind::OnGetter, nullptr, &cls, name),
                               MakeMember(ctx, MemberKind::OnSetter, nullptr, &cls, name));
            }
        }
    }
    return JSValueToObject(ctx, objects.prototype.Get(), nullptr);
}

JSObjectRef BinderState::Constructor(JSContextRef ctx, const ClassInfo& cls) {
    // Fetched first, so the class's entry already holds the prototype when the two are linked
    // below.
    JSObjectRef prototype = Prototype(ctx, cls);
    ClassObjects& objects = classes_[&cls];
    if (objects.constructor.IsEmpty()) {
        auto holder = std::make_unique<ConstructorHolder>(core_.Queue(), cls);
        JSObjectRef constructor = JSObjectMake(ctx, ConstructorClass(), holder.get());
        static_cast<void>(holder.release());
        objects.constructor = Keep(ctx, constructor);
        JSObjectSetPrototype(ctx, constructor, core_.Builtins().functionPrototype);
        DefineHidden(ctx, constructor, "prototype", prototype);
        // Set when the constructor is first built. Until then a wrapper made earlier has no
        // `constructor` of its own class on its prototype.
        DefineHidden(ctx, prototype, "constructor", constructor);
        // Statics go on the constructor itself with a null class, which tells CallMember to skip
        // the `this` check.
        DefineMembers(ctx, constructor, cls.statics, nullptr);
    }
    return JSValueToObject(ctx, objects.constructor.Get(), nullptr);
}

// One plain object per enum, filled on first request; later calls return the same object.
JSObjectRef BinderState::Enumeration(JSContextRef ctx, const EnumInfo& info) {
    JavaScriptValue& kept = enums_[&info];
    if (kept.IsEmpty()) {
        JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
        kept = Keep(ctx, object);
        for (const auto& [name, number] : info.values) {
            SetProperty(ctx, object, name, JSValueMakeNumber(ctx, number));
        }
    }
    return JSValueToObject(ctx, kept.Get(), nullptr);
}

// ---- primitives ----

std::shared_ptr<EngineCore> SharedCore(JSContextRef ctx) {
    EngineCore* core = EngineCore::FromContext(ctx);
    // No engine for the context means it has ended. Throwing here lets the callers below use the
    // result without a null test.
    if (core == nullptr) {
        throw ObjectDisposedException("The JavaScript engine has ended.");
    }
    return core->shared_from_this();
}

std::weak_ptr<EngineCore> WeakCore(JSContextRef ctx) {
    return SharedCore(ctx);
}

// Ties the value to its engine, so the handle can be stored beyond the current call. Throws once
// the engine has ended.
JavaScriptValue Keep(JSContextRef ctx, JSValueRef value) {
    return {SharedCore(ctx), value};
}

JSValueRef Wrap(JSContextRef ctx, const NativeObject& object) {
    if (object.IsNull()) {
        return JSValueMakeNull(ctx);
    }
    const ClassInfo* cls = ClassRegistry::Instance().FindClass(object.Type());
    if (cls == nullptr) {
        throw TypeError("a native object without a script class cannot cross");
    }
    return SharedCore(ctx)->Binder().Wrap(ctx, *cls, object.Pointer());
}

std::optional<Unwrapped> Unwrap(JSContextRef ctx, JSValueRef value) {
    if (const WrapperHolder* holder = HolderOf(ctx, value)) {
        // Both pointers lead into the wrapper and registry. Copy the shared pointer if the native
        // must outlive the script object.
        return Unwrapped{holder->cls, &holder->native};
    }
    return std::nullopt;
}

std::shared_ptr<void> UnwrapAs(JSContextRef ctx, JSValueRef value, std::type_index type) {
    const WrapperHolder* holder = HolderOf(ctx, value);
    if (holder == nullptr) {
        return nullptr;
    }
    void* cast = holder->cls->CastTo(holder->native.get(), type);
    // The aliasing constructor shares ownership with the native while pointing at the cast
    // address, so the caller keeps the whole object alive through a pointer to one part of it.
    return cast != nullptr ? std::shared_ptr<void>(holder->native, cast) : nullptr;
}

JSValueRef MakeBytes(JSContextRef ctx, std::span<const std::uint8_t> bytes) {
    JSValueRef exception = nullptr;
    JSObjectRef array =
        JSObjectMakeTypedArray(ctx, kJSTypedArrayTypeUint8Array, bytes.size(), &exception);
    ThrowIfException(ctx, exception);
    // An empty span may have a null pointer, which memcpy doesn't allow even for zero bytes.
    if (!bytes.empty()) {
        std::memcpy(JSObjectGetTypedArrayBytesPtr(ctx, array, nullptr), bytes.data(), bytes.size());
    }
    return array;
}

std::optional<std::span<std::uint8_t>> ByteView(JSContextRef ctx, JSValueRef value) {
    if (!JSValueIsObject(ctx, value)) {
        return std::nullopt;
    }
    JSObjectRef object = JSValueToObject(ctx, value, nullptr);
    switch (JSValueGetTypedArrayType(ctx, value, nullptr)) {
        case kJSTypedArrayTypeUint8Array: {
            // The pointer is the buffer's start, not the view's.
            auto* bytes =
                static_cast<std::uint8_t*>(JSObjectGetTypedArrayBytesPtr(ctx, object, nullptr)) +
                JSObjectGetTypedArrayByteOffset(ctx, object, nullptr);
            // For `new Uint8Array(buffer, 4, 2)` the span starts at byte 4 of the buffer and
            // covers 2 bytes.
            return std::span<std::uint8_t>(bytes,
                                           JSObjectGetTypedArrayByteLength(ctx, object, nullptr));
        }
        case kJSTypedArrayTypeArrayBuffer: {
            auto* bytes =
                static_cast<std::uint8_t*>(JSObjectGetArrayBufferBytesPtr(ctx, object, nullptr));
            return std::span<std::uint8_t>(bytes,
                                           JSObjectGetArrayBufferByteLength(ctx, object, nullptr));
        }
        default:
            return std::nullopt;
    }
}

// Copies the bytes, so the result stays valid when script runs again. Uint8Array and ArrayBuffer
// come first, other typed arrays next and ordinary arrays last.
std::vector<std::uint8_t> ToBytes(JSContextRef ctx, JSValueRef value) {
    if (auto view = ByteView(ctx, value)) {
        return {view->begin(), view->end()};
    }
    // Other typed arrays cross as raw memory, not as converted elements: a Uint16Array of 3
    // elements gives 6 bytes in the machine's byte order.
    if (JSValueIsObject(ctx, value) &&
        JSValueGetTypedArrayType(ctx, value, nullptr) != kJSTypedArrayTypeNone &&
        !JSValueIsArray(ctx, value)) {
        JSObjectRef object = JSValueToObject(ctx, value, nullptr);
        const auto* bytes =
            static_cast<const std::uint8_t*>(JSObjectGetTypedArrayBytesPtr(ctx, object, nullptr)) +
            JSObjectGetTypedArrayByteOffset(ctx, object, nullptr);
        return {bytes, bytes + JSObjectGetTypedArrayByteLength(ctx, object, nullptr)};
    }
    if (IsArray(ctx, value)) {
        JSObjectRef array = JSValueToObject(ctx, value, nullptr);
        std::vector<std::uint8_t> out;
        const std::size_t n = ArrayLength(ctx, array);
        for (std::size_t i = 0; i < n; ++i) {
            // An element that the byte converter refuses is reported with its position counted
            // from 0, as in "index 3: ...".
            try {
                out.push_back(Converter<std::uint8_t>::FromScript(ctx, ArrayAt(ctx, array, i)));
            } catch (const ScriptError& e) {
                throw e.Prefixed("index " + std::to_string(i) + ": ");
            }
        }
        return out;
    }
    throw TypeError("expected a Uint8Array, an ArrayBuffer or an array of bytes");
}

JSValueRef MakeArray(JSContextRef ctx, std::span<const JSValueRef> items) {
    JSValueRef exception = nullptr;
    JSObjectRef array = JSObjectMakeArray(ctx, items.size(), items.data(), &exception);
    ThrowIfException(ctx, exception);
    return array;
}

bool IsArray(JSContextRef ctx, JSValueRef value) {
    return JSValueIsArray(ctx, value);
}

// The cast relies on a true array, whose length is a whole number from 0 to 2^32 - 1.
std::size_t ArrayLength(JSContextRef ctx, JSObjectRef array) {
    JSValueRef exception = nullptr;
    const double n =
        JSValueToNumber(ctx, GetProperty(ctx, array, "length", &exception), &exception);
    ThrowIfException(ctx, exception);
    return static_cast<std::size_t>(n);
}

JSValueRef ArrayAt(JSContextRef ctx, JSObjectRef array, std::size_t index) {
    JSValueRef exception = nullptr;
    JSValueRef item =
        JSObjectGetPropertyAtIndex(ctx, array, static_cast<unsigned>(index), &exception);
    ThrowIfException(ctx, exception);
    return item;
}

// Uses the Object.keys captured at engine start, so symbols, inherited and non-enumerable
// properties are left out.
std::vector<std::string> Keys(JSContextRef ctx, JSObjectRef object) {
    JSValueRef exception = nullptr;
    const JSValueRef args[] = {object};
    JSValueRef keys = JSObjectCallAsFunction(
        ctx, EngineCore::FromContext(ctx)->Builtins().objectKeys, nullptr, 1, args, &exception);
    ThrowIfException(ctx, exception);
    JSObjectRef array = JSValueToObject(ctx, keys, nullptr);
    std::vector<std::string> out;
    const std::size_t n = ArrayLength(ctx, array);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(ValueText(ctx, ArrayAt(ctx, array, i)));
    }
    return out;
}

// The way back from ToValue, though not an exact mirror: undefined went in as null and comes back
// as null.
JSValueRef FromValue(JSContextRef ctx, const Value& value) {
    switch (value.Kind()) {
        case ValueKind::Null:
            return JSValueMakeNull(ctx);
        case ValueKind::Bool:
            return JSValueMakeBoolean(ctx, value.AsBool());
        case ValueKind::Int32:
            return JSValueMakeNumber(ctx, value.AsInt32());
        case ValueKind::Int64:
            // An int64 beyond 2^53 in magnitude is rounded to the nearest double.
            return JSValueMakeNumber(ctx, static_cast<double>(value.AsInt64()));
        case ValueKind::UInt32:
            return JSValueMakeNumber(ctx, value.AsUInt32());
        case ValueKind::Double:
            return JSValueMakeNumber(ctx, value.AsDouble());
        case ValueKind::String:
            return MakeString(ctx, value.AsString());
        case ValueKind::Bytes:
            return MakeBytes(ctx, value.AsBytes());
        case ValueKind::ValueSet:
            return FromValueSet(ctx, value.AsValueSet());
        case ValueKind::Array: {
            std::vector<JSValueRef> items;
            for (const auto& item : value.AsArray()) {
                items.push_back(FromValue(ctx, item));
            }
            return MakeArray(ctx, items);
        }
    }
    return JSValueMakeUndefined(ctx);
}

Value ToValue(JSContextRef ctx, JSValueRef value) {
    std::vector<JSObjectRef> open;
    return ToValueAt(ctx, value, {}, open);
}

JSValueRef FromValueSet(JSContextRef ctx, const ValueSet& set) {
    JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
    for (const auto& [key, value] : set) {
        SetProperty(ctx, object, key, FromValue(ctx, value));
    }
    return object;
}

// Arrays and binary data are refused here, functions and wrappers inside ToValue. What passes both
// is a plain object, so the result is sure to hold a ValueSet.
ValueSet ToValueSet(JSContextRef ctx, JSValueRef value) {
    if (!JSValueIsObject(ctx, value) || JSValueIsArray(ctx, value) ||
        JSValueGetTypedArrayType(ctx, value, nullptr) != kJSTypedArrayTypeNone) {
        throw TypeError("expected an object");
    }
    Value converted = ToValue(ctx, value);
    return std::move(converted.AsValueSet());
}

double ToNumber(JSContextRef ctx, JSValueRef value) {
    // Doesn't coerce: the text "5" is refused. NaN and infinity are numbers and pass.
    if (!JSValueIsNumber(ctx, value)) {
        throw TypeError("expected a number");
    }
    return JSValueToNumber(ctx, value, nullptr);
}

// Objects and symbols are refused, so no script toString runs from here. Null and undefined give
// empty text, and a number such as 1.5 gives "1.5".
std::string ToText(JSContextRef ctx, JSValueRef value) {
    switch (JSValueGetType(ctx, value)) {
        case kJSTypeUndefined:
        case kJSTypeNull:
            return {};
        case kJSTypeString: {
            JSString text(JSValueToStringCopy(ctx, value, nullptr));
            return FromJSString(text.get());
        }
        case kJSTypeNumber:
        case kJSTypeBoolean:
            return ValueText(ctx, value);
        default:
            throw TypeError("expected a string");
    }
}

void RunOnEngine(const std::weak_ptr<EngineCore>& weak, std::function<void(JSContextRef)> work) {
    const auto core = weak.lock();
    if (!core || !core->Alive()) {
        return;
    }
    // On the engine's thread the work has finished when this returns, and what it throws reaches
    // the caller.
    if (core->OnThread()) {
        work(core->Context());
        return;
    }
    // The task holds the engine weakly and tests it again, because the engine may end while the
    // task waits. The result of TryPost is ignored: work that cannot be posted is dropped.
    static_cast<void>(core->Dispatcher()->TryPost([weak, work = std::move(work)] {
        if (const auto c = weak.lock(); c && c->Alive()) {
            work(c->Context());
            c->Drain();
        }
    }));
}

bool OnEngineThread(const std::weak_ptr<EngineCore>& weak) {
    const auto core = weak.lock();
    return core && core->Alive() && core->OnThread();
}

// Tests for an ended engine before the thread, so a late caller gets ObjectDisposedException.
JSContextRef EngineContext(const std::weak_ptr<EngineCore>& weak) {
    const auto core = weak.lock();
    if (!core || !core->Alive()) {
        throw ObjectDisposedException("The JavaScript engine has ended.");
    }
    core->CheckThread();
    return core->Context();
}

namespace {

// Calls a function value; the thrown value, if any, lands in `exception`.
JSValueRef CallFunction(JSContextRef ctx, JSValueRef function, JSValueRef thisValue,
                        std::span<const JSValueRef> args, JSValueRef* exception) {
    // A `this` that isn't an object is passed as null, for which JavaScriptCore uses the global
    // object.
    JSObjectRef self = thisValue != nullptr && JSValueIsObject(ctx, thisValue)
                           ? JSValueToObject(ctx, thisValue, nullptr)
                           : nullptr;
    return JSObjectCallAsFunction(ctx, JSValueToObject(ctx, function, nullptr), self, args.size(),
                                  args.data(), exception);
}

}  // namespace

JSValueRef CallReporting(JSContextRef ctx, JSValueRef function, JSValueRef thisValue,
                         std::span<const JSValueRef> args) {
    // A value that isn't a function counts as nothing to call and gives undefined, the same result
    // as a call that threw.
    if (function == nullptr || !IsFunction(ctx, function)) {
        return JSValueMakeUndefined(ctx);
    }
    JSValueRef exception = nullptr;
    JSValueRef result = CallFunction(ctx, function, thisValue, args, &exception);
    if (exception != nullptr) {
        if (EngineCore* core = EngineCore::FromContext(ctx)) {
            core->Report(exception);
        }
        return JSValueMakeUndefined(ctx);
    }
    return result;
}

JSValueRef CallThrowing(JSContextRef ctx, JSValueRef function, JSValueRef thisValue,
                        std::span<const JSValueRef> args) {
    // Here the caller waits for a result, so a missing function is an error instead of undefined.
    if (function == nullptr || !IsFunction(ctx, function)) {
        throw InvalidOperationException("The delegate is no function.");
    }
    JSValueRef exception = nullptr;
    JSValueRef result = CallFunction(ctx, function, thisValue, args, &exception);
    ThrowIfException(ctx, exception);
    return result;
}

Deferred MakeDeferred(JSContextRef ctx) {
    JSObjectRef resolve = nullptr;
    JSObjectRef reject = nullptr;
    JSValueRef exception = nullptr;
    JSObjectRef promise = JSObjectMakeDeferredPromise(ctx, &resolve, &reject, &exception);
    ThrowIfException(ctx, exception);
    // All three are kept because the native work may settle the promise long after this call has
    // returned.
    return {Keep(ctx, promise), Keep(ctx, resolve), Keep(ctx, reject)};
}

void Settle(const Deferred& deferred,
            const std::function<JSValueRef(JSContextRef)>& value) noexcept {
    // No resolve function, as in an empty Deferred, means there is nothing to settle.
    JSValueRef resolve = deferred.resolve.Get();
    if (resolve == nullptr) {
        return;
    }
    JSContextRef ctx = deferred.resolve.Core()->Context();
    try {
        // `value` runs inside the try, so a failure while producing or converting the result
        // rejects the promise. A throw from the resolve function itself is reported by
        // CallReporting.
        const JSValueRef args[] = {value(ctx)};
        CallReporting(ctx, resolve, nullptr, args);
    } catch (...) {
        Reject(deferred, std::current_exception());
    }
}

void Reject(const Deferred& deferred, const std::exception_ptr& error) noexcept {
    JSValueRef reject = deferred.reject.Get();
    if (reject == nullptr) {
        return;
    }
    JSContextRef ctx = deferred.reject.Core()->Context();
    JSValueRef reason = nullptr;
    try {
        // Rethrown because Fail works on the exception being handled. `error` must not be null.
        std::rethrow_exception(error);
    } catch (...) {
        Fail(ctx, &reason);
    }
    const JSValueRef args[] = {reason};
    CallReporting(ctx, reject, nullptr, args);
}

void FireListeners(JSContextRef ctx, const std::shared_ptr<ListenerSet>& set,
                   std::span<const JSValueRef> args) {
    // An empty target means the set was detached after the event was raised, so the event is
    // dropped.
    if (!set || set->target.IsEmpty()) {
        return;
    }
    JSObjectRef event = JSObjectMake(ctx, nullptr, nullptr);
    SetProperty(ctx, event, "type", MakeString(ctx, set->type));
    SetProperty(ctx, event, "target", set->target.Get());
    SetProperty(ctx, event, "detail", MakeArray(ctx, args));
    // A snapshot: listeners may add or remove others while they run.
    std::vector<JavaScriptValue> snapshot = set->listeners;
    // The on-handler runs after the added listeners, whenever it was assigned. Being part of the
    // snapshot, it still gets this event if a listener clears it.
    if (!set->onHandler.IsEmpty()) {
        snapshot.push_back(set->onHandler);
    }
    // Copied because a listener that removes the last registration clears the set's target while
    // the loop is still running.
    const JavaScriptValue target = set->target;
    const JSValueRef eventArgs[] = {event};
    for (const auto& listener : snapshot) {
        CallReporting(ctx, listener.Get(), target.Get(), eventArgs);
    }
}

}  // namespace plat::jsengine::detail

namespace plat::jsengine {

NativeObject Converter<NativeObject>::FromScript(JSContextRef ctx, JSValueRef v) {
    if (JSValueIsNull(ctx, v) || JSValueIsUndefined(ctx, v)) {
        return {};
    }
    const auto unwrapped = detail::Unwrap(ctx, v);
    if (!unwrapped) {
        throw TypeError("expected a native object");
    }
    // Takes the type the object was wrapped as and a shared pointer to the native.
    return NativeObject::OfType(unwrapped->cls->type, *unwrapped->native);
}

namespace {

// The namespace object of a dotted name under the global, made where missing.
JSObjectRef NamespaceObject(JSContextRef ctx, const std::string& dotted) {
    JSObjectRef current = JSContextGetGlobalObject(ctx);
    std::size_t start = 0;
    // Handles one dotted part per round. For "A.B" the parts are "A" at 0 and "B" at 2; then start
    // becomes 4, past the length of 3, and the loop ends.
    while (start <= dotted.size()) {
        const std::size_t dot = std::min(dotted.find('.', start), dotted.size());
        const std::string part = dotted.substr(start, dot - start);
        JSValueRef exception = nullptr;
        JSValueRef existing = detail::GetProperty(ctx, current, part, &exception);
        detail::ThrowIfException(ctx, exception);
        // An existing object is reused, so members already placed there stay. Any other value
        // under that name is replaced by a new object.
        if (JSValueIsObject(ctx, existing)) {
            current = JSValueToObject(ctx, existing, nullptr);
        } else {
            JSObjectRef made = JSObjectMake(ctx, nullptr, nullptr);
            detail::SetProperty(ctx, current, part, made);
            current = made;
        }
        start = dot + 1;
    }
    return current;
}

void Place(JSContextRef ctx, const std::string& ns, const std::string& name, JSObjectRef value) {
    JSObjectRef holder = NamespaceObject(ctx, ns);
    JSValueRef exception = nullptr;
    JSValueRef existing = detail::GetProperty(ctx, holder, name, &exception);
    // Placing the same object again does nothing, so a namespace can be initialised repeatedly. A
    // different value under the name is overwritten.
    if (exception == nullptr && JSValueIsStrictEqual(ctx, existing, value)) {
        return;
    }
    detail::SetProperty(ctx, holder, name, value);
}

}  // namespace

JavaScriptValue JavaScriptEngine::CreateWindowsRuntimeObject(const NativeObject& object) {
    core_->CheckThread();
    JSContextRef ctx = core_->Context();
    try {
        return {core_, detail::Wrap(ctx, object)};
    } catch (const ScriptError& e) {
        // There is no script call to receive a TypeError here, so the native caller gets an
        // InvalidCastException with the same message.
        throw InvalidCastException(e.what());
    }
}

void JavaScriptEngine::InitializeWindowsRuntimeNamespace(const std::string& ns) {
    core_->CheckThread();
    JSContextRef ctx = core_->Context();
    const ClassRegistry& registry = ClassRegistry::Instance();
    for (const detail::ClassInfo* cls : registry.ClassesIn(ns)) {
        // Placed under the class's own namespace. Constructor builds the object on first request
        // and returns the same one later, which is what lets Place recognise it.
        Place(ctx, cls->nameSpace, cls->shortName, core_->Binder().Constructor(ctx, *cls));
    }
    for (const detail::EnumInfo* info : registry.EnumsIn(ns)) {
        Place(ctx, info->nameSpace, info->shortName, core_->Binder().Enumeration(ctx, *info));
    }
}

}  // namespace plat::jsengine
