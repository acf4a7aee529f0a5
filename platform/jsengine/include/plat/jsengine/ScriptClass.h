/*
 * Turns C++ member pointers, static functions and factories into type-erased invokers and stores
 * them in the registry's class, interface and enum records. Declaring a member derives its script
 * name, runs CheckFree on it and adds an invoker keyed by argument count. When script calls, the
 * invoker takes a CallFrame, converts the arguments, calls the native and converts the result;
 * events run the other way, from a native handler to the engine's thread. The declaration objects
 * write through references into the registry's records. A member group has to be declared before a
 * class mixes it in.
 */
#pragma once

// Declarations of script-visible classes: each class names its members once, with the
// design's names; the binder derives the script names, checks arguments and converts values.
//
//   ScriptClass<Channel>(registry, "Brindlewave.Net.Channel")
//       .Factory(&Channel::Create)                 // new Channel(a, b)
//       .Method("Send", &Channel::Send)            // overloads: declare each arity
//       .Property("Label", &Channel::Label)        // read-only
//       .Property("Mode", &Channel::Mode, &Channel::SetMode)
//       .Event("OnMessage", &Channel::OnMessage)   // a plat::Event member
//       .StaticMethod("Parse", &Channel::Parse)
//       .Implements<ISubscribable>();              // a member group declared once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>

#include <plat/Event.h>
#include <plat/jsengine/ClassRegistry.h>
#include <plat/jsengine/Converter.h>

namespace plat::jsengine {

namespace detail {

// Runs the converter for one argument and puts its position in front of a ScriptError's message.
// Positions count from 1, so a failure at index 1 reads "argument 2: ...". Other exceptions pass
// through unchanged.
template <typename A>
Plain<A> ConvertArgument(const CallFrame& frame, std::size_t index) {
    try {
        return Converter<Plain<A>>::FromScript(frame.ctx, frame.Arg(index));
    } catch (const ScriptError& e) {
        throw e.Prefixed("argument " + std::to_string(index + 1) + ": ");
    }
}

// Converts the arguments in order, calls, converts the result.
template <typename R, typename... Args, typename Call, std::size_t... I>
JSValueRef InvokeConverted(const CallFrame& frame, const Call& call, std::index_sequence<I...>) {
    // Braces make the conversions run left to right, so the first bad argument is the one
    // reported, and the native isn't called when one fails. The tuple owns the converted values
    // for the whole call; they are passed on as lvalues, so a by-value parameter gets a copy and a
    // reference parameter points into the tuple.
    std::tuple<Plain<Args>...> args{ConvertArgument<Args>(frame, I)...};
    if constexpr (std::is_void_v<R>) {
        std::apply([&](auto&... a) { call(a...); }, args);
        return JSValueMakeUndefined(frame.ctx);
    } else {
        // The explicit R keeps a returned reference a reference. It may point into `args`, which
        // is still alive while ToScript reads it.
        return Converter<Plain<R>>::ToScript(
            frame.ctx, std::apply([&](auto&... a) -> R { return call(a...); }, args));
    }
}

template <typename R, typename... Args, typename Call>
Invoker MakeInvoker(Call call) {
    return [call = std::move(call)](const CallFrame& frame) {
        return InvokeConverted<R, Args...>(frame, call, std::index_sequence_for<Args...>{});
    };
}

// Members are invoked with the native as first argument of the call object.
template <typename R, typename... Args, typename Method>
Invoker BoundInvoker(Method method) {
    return [method](const CallFrame& frame) {
        // Built anew in each invocation because it needs this frame's `self`. Capturing by
        // reference holds, since InvokeConverted is done with `call` before this scope ends.
        auto call = [&](auto&... a) -> R {
            return method(frame.self, a...);
        };
        return InvokeConverted<R, Args...>(frame, call, std::index_sequence_for<Args...>{});
    };
}

// Builds the type-erased Subscriber of one event. Subscribing attaches a native handler and gives
// back the function that detaches it.
template <typename... Args>
struct EventBinding {
    static Subscriber Make(std::function<plat::EventToken(void*, std::function<void(Args...)>)> add,
                           std::function<void(void*, plat::EventToken)> remove) {
        return [add = std::move(add), remove = std::move(remove)](
                   void* self, const std::shared_ptr<void>& owner, std::weak_ptr<EngineCore> core,
                   std::weak_ptr<ListenerSet> listeners) -> std::function<void()> {
            // The handler holds weak references alone. The native's event keeps the handler, and
            // the listener set keeps the wrapper and through it the native, so a strong reference
            // to the set would close a cycle.
            auto handler = [core, listeners](Args... args) {
                // The event may be raised on another thread, so the arguments are copied into a
                // tuple that the posted work owns; references from the raising call could be gone
                // by the time it runs.
                RunOnEngine(core, [listeners, tuple = std::make_tuple(Plain<Args>(args)...)](
                                      JSContextRef ctx) {
                    const auto set = listeners.lock();
                    if (!set) {
                        return;
                    }
                    std::apply(
                        [&](const auto&... items) {
                            // The trailing null keeps the array from having zero length for an
                            // event without parameters. The span leaves it out: two arguments give
                            // an array of three and a span of two.
                            const JSValueRef argv[] = {
                                Converter<Plain<decltype(items)>>::ToScript(ctx, items)...,
                                nullptr};
                            FireListeners(ctx, set,
                                          std::span<const JSValueRef>(argv, sizeof...(Args)));
                        },
                        tuple);
                });
            };
            const plat::EventToken token = add(self, std::move(handler));
            // `self` is a bare pointer, so detaching first locks the owner and does nothing once
            // the native is gone. A strong owner here would keep the native alive as long as the
            // subscription.
            return [remove, self, weakOwner = std::weak_ptr<void>(owner), token] {
                if (const auto keep = weakOwner.lock()) {
                    remove(self, token);
                }
            };
        };
    }
};

}  // namespace detail

// The members a class or a member group declares. `Self` is the type the members act on.
template <typename Derived, typename Self>
class MemberDeclarations {
public:
    // The overloads differ in how the native is cast: non-const members go through Mutable, const
    // ones through Const. R and Args come from the member pointer, and the number of Args becomes
    // the arity of this overload.
    template <typename R, typename... Args>
    Derived& Method(const std::string& name, R (Self::*method)(Args...)) {
        return AddMethod<R, Args...>(name, Mutable(method));
    }
    template <typename R, typename... Args>
    Derived& Method(const std::string& name, R (Self::*method)(Args...) noexcept) {
        return AddMethod<R, Args...>(name, Mutable(method));
    }
    template <typename R, typename... Args>
    Derived& Method(const std::string& name, R (Self::*method)(Args...) const) {
        return AddMethod<R, Args...>(name, Const(method));
    }
    template <typename R, typename... Args>
    Derived& Method(const std::string& name, R (Self::*method)(Args...) const noexcept) {
        return AddMethod<R, Args...>(name, Const(method));
    }
    // A member written outside the class: `fn(Self&, args...)`.
    template <typename R, typename... Args>
    Derived& Method(const std::string& name, std::function<R(Self&, Args...)> fn) {
        return AddMethod<R, Args...>(name, [fn = std::move(fn)](void* self, auto&... a) -> R {
            return fn(*static_cast<Self*>(self), a...);
        });
    }

    // Read-only properties.
    template <typename R>
    Derived& Property(const std::string& name, R (Self::*getter)() const) {
        // No setter is stored. The binder takes an empty setter to mean read-only and installs one
        // that throws a TypeError.
        AddProperty<R>(name, Const(getter));
        return static_cast<Derived&>(*this);
    }
    template <typename R>
    Derived& Property(const std::string& name, R (Self::*getter)() const noexcept) {
        AddProperty<R>(name, Const(getter));
        return static_cast<Derived&>(*this);
    }
    // Properties script may set; every noexcept mix of getter and setter.
    template <typename R, typename V>
    Derived& Property(const std::string& name, R (Self::*getter)() const, void (Self::*setter)(V)) {
        return AddProperty<R, V>(name, Const(getter), Mutable(setter));
    }
    template <typename R, typename V>
    Derived& Property(const std::string& name, R (Self::*getter)() const noexcept,
                      void (Self::*setter)(V)) {
        return AddProperty<R, V>(name, Const(getter), Mutable(setter));
    }
    template <typename R, typename V>
    Derived& Property(const std::string& name, R (Self::*getter)() const,
                      void (Self::*setter)(V) noexcept) {
        return AddProperty<R, V>(name, Const(getter), Mutable(setter));
    }
    template <typename R, typename V>
    Derived& Property(const std::string& name, R (Self::*getter)() const noexcept,
                      void (Self::*setter)(V) noexcept) {
        return AddProperty<R, V>(name, Const(getter), Mutable(setter));
    }

    // An event held as a plat::Event member.
    template <typename... Args>
    Derived& Event(const std::string& name, plat::Event<Args...> Self::*member) {
        return AddEvent<Args...>(
            name,
            [member](void* self, std::function<void(Args...)> h) {
                return (static_cast<Self*>(self)->*member).Add(std::move(h));
            },
            [member](void* self, plat::EventToken token) {
                (static_cast<Self*>(self)->*member).Remove(token);
            });
    }
    // An event reached through add_X and remove_X members.
    template <typename... Args>
    Derived& Event(const std::string& name,
                   plat::EventToken (Self::*add)(std::function<void(Args...)>),
                   void (Self::*remove)(plat::EventToken)) {
        return AddEvent<Args...>(
            name,
            [add](void* self, std::function<void(Args...)> h) {
                return (static_cast<Self*>(self)->*add)(std::move(h));
            },
            [remove](void* self, plat::EventToken token) {
                (static_cast<Self*>(self)->*remove)(token);
            });
    }

protected:
    MemberDeclarations(std::string owner, detail::MemberTable& table)
        : owner_(std::move(owner)), table_(table) {}

    // selfType records the type the invoker casts `self` to. For a member group it stays the
    // group's type even after Implements puts the callable into a class, so the binder casts
    // `this` to the group before calling.
    [[nodiscard]] std::shared_ptr<detail::Callable> NewCallable(
        const std::string& scriptName) const {
        auto callable = std::make_shared<detail::Callable>();
        callable->owner = owner_;
        callable->scriptName = scriptName;
        callable->selfType = std::type_index(typeid(Self));
        return callable;
    }

    [[nodiscard]] const std::string& Owner() const noexcept { return owner_; }

private:
    // Overloads of one design name share a Callable. Declaring Send(a) creates it with arity 1;
    // Send(a, b) finds it under the same design name and adds arity 2. A different design name
    // that maps to the same script name goes to CheckFree instead of joining the overloads.
    template <typename R, typename... Args, typename Call>
    Derived& AddMethod(const std::string& name, Call call) {
        const std::string scriptName = ScriptName(name);
        auto it = table_.methods.find(scriptName);
        if (it == table_.methods.end() || it->second->designName != name) {
            table_.CheckFree(owner_, scriptName);
            it = table_.methods.emplace(scriptName, NewCallable(scriptName)).first;
            it->second->designName = name;
        }
        it->second->Add(sizeof...(Args), detail::BoundInvoker<R, Args...>(std::move(call)));
        return static_cast<Derived&>(*this);
    }

    // A call of a member function on the native, which arrives as `void*`.
    template <typename Member>
    static auto Mutable(Member member) {
        // decltype(auto) passes a returned reference through. Plain auto would return a copy, and
        // BoundInvoker's `-> R` would then bind a reference to a temporary.
        return [member](void* self, auto&... a) -> decltype(auto) {
            return (static_cast<Self*>(self)->*member)(a...);
        };
    }
    template <typename Member>
    static auto Const(Member member) {
        return [member](void* self, auto&... a) -> decltype(auto) {
            return (static_cast<const Self*>(self)->*member)(a...);
        };
    }

    template <typename R, typename Getter>
    detail::PropertyInfo& AddProperty(const std::string& name, Getter getter) {
        const std::string scriptName = ScriptName(name);
        table_.CheckFree(owner_, scriptName);
        detail::PropertyInfo& property = table_.properties[scriptName];
        property.getter = NewCallable(scriptName);
        property.getter->Add(0, detail::BoundInvoker<R>(std::move(getter)));
        return property;
    }

    template <typename R, typename V, typename Getter, typename Setter>
    Derived& AddProperty(const std::string& name, Getter getter, Setter setter) {
        detail::PropertyInfo& property = AddProperty<R>(name, std::move(getter));
        // The setter is a Callable of its own with arity 1 and a void result, so an assignment
        // converts one value to V before the native is called.
        property.setter = NewCallable(ScriptName(name));
        property.setter->Add(1, detail::BoundInvoker<void, V>(std::move(setter)));
        return static_cast<Derived&>(*this);
    }

    // The event is stored under EventName(name). The binder applies the same function to the name
    // script passes to addEventListener, so both sides arrive at the same key.
    template <typename... Args, typename Add, typename Remove>
    Derived& AddEvent(const std::string& name, Add add, Remove remove) {
        const std::string eventName = EventName(name);
        table_.CheckFree(owner_, eventName);
        table_.events[eventName] = detail::EventInfo{
            eventName, detail::EventBinding<Args...>::Make(std::move(add), std::move(remove)),
            std::type_index(typeid(Self))};
        return static_cast<Derived&>(*this);
    }

    std::string owner_;
    detail::MemberTable& table_;
};

// A member group declared once (`ISubscribable`) and mixed into the classes that implement it.
template <typename I>
class ScriptInterface : public MemberDeclarations<ScriptInterface<I>, I> {
public:
    ScriptInterface(ClassRegistry& registry, const std::string& fullName)
        : ScriptInterface(registry.AddInterface(fullName, std::type_index(typeid(I)))) {}

private:
    explicit ScriptInterface(detail::InterfaceInfo& info)
        : MemberDeclarations<ScriptInterface<I>, I>(info.fullName, info.members) {}
};

template <typename T>
class ScriptClass : public MemberDeclarations<ScriptClass<T>, T> {
public:
    ScriptClass(ClassRegistry& registry, const std::string& fullName)
        : ScriptClass(registry, registry.AddClass(fullName, std::type_index(typeid(T)))) {}

    // `new X()` makes a T.
    ScriptClass& DefaultConstructor() { return DefaultConstructor(&MakeDefault); }
    // `new X()` makes a T through `make`, for a class whose construction needs the shared
    // pointer it is handed out in (it registers itself, or refuses while disabled).
    ScriptClass& DefaultConstructor(std::shared_ptr<T> (*make)()) {
        info_.construction = detail::Construction::Default;
        Constructor()->Add(0, detail::MakeInvoker<std::shared_ptr<T>>([make] { return make(); }));
        return *this;
    }
    // `new X(a, b)` calls `factory(a, b)`; declare one per arity. Without arguments it is a
    // not-implemented error unless a factory of no arguments was declared.
    template <typename... Args>
    ScriptClass& Factory(std::shared_ptr<T> (*factory)(Args...)) {
        // Factories and a default constructor share one Callable and are told apart by arity. The
        // kind set last stays, and it matters when `new X()` finds no entry for zero arguments.
        info_.construction = detail::Construction::Factory;
        Constructor()->Add(sizeof...(Args), detail::MakeInvoker<std::shared_ptr<T>, Args...>(
                                                [factory](auto&... a) { return factory(a...); }));
        return *this;
    }

    // Follows AddMethod's overload rule in the statics table. The invoker takes no `self`, and the
    // Callable gets no selfType because the binder doesn't cast `this` for statics.
    template <typename R, typename... Args>
    ScriptClass& StaticMethod(const std::string& name, R (*fn)(Args...)) {
        const std::string scriptName = ScriptName(name);
        auto it = info_.statics.methods.find(scriptName);
        if (it == info_.statics.methods.end() || it->second->designName != name) {
            info_.statics.CheckFree(info_.fullName, scriptName);
            it = info_.statics.methods.emplace(scriptName, StaticCallable(scriptName)).first;
            it->second->designName = name;
        }
        it->second->Add(sizeof...(Args), detail::MakeInvoker<R, Args...>(
                                             [fn](auto&... a) -> R { return fn(a...); }));
        return *this;
    }
    template <typename R>
    ScriptClass& StaticProperty(const std::string& name, R (*getter)()) {
        const std::string scriptName = ScriptName(name);
        info_.statics.CheckFree(info_.fullName, scriptName);
        auto& property = info_.statics.properties[scriptName];
        property.getter = StaticCallable(scriptName);
        property.getter->Add(0, detail::MakeInvoker<R>([getter]() -> R { return getter(); }));
        return *this;
    }

    // Mixes in the members of a group declared once; an `I`-typed parameter then takes any
    // instance of this class.
    template <typename I>
    ScriptClass& Implements() {
        static_assert(std::is_base_of_v<I, T>);
        // The group is looked up by type, so ScriptInterface<I> must have been constructed on this
        // registry before.
        const detail::InterfaceInfo* group = registry_.FindInterface(std::type_index(typeid(I)));
        if (group == nullptr) {
            throw InvalidOperationException(info_.fullName + ": member group is not registered");
        }
        // The class shares the group's Callables rather than copying them. A new name declared on
        // the group after this point doesn't reach the class.
        for (const auto& [name, callable] : group->members.methods) {
            info_.members.CheckFree(info_.fullName, name);
            info_.members.methods[name] = callable;
        }
        for (const auto& [name, property] : group->members.properties) {
            info_.members.CheckFree(info_.fullName, name);
            info_.members.properties[name] = property;
        }
        for (const auto& [name, event] : group->members.events) {
            info_.members.CheckFree(info_.fullName, name);
            info_.members.events[name] = event;
        }
        info_.casts.emplace_back(std::type_index(typeid(I)), [](void* p) -> void* {
            return static_cast<I*>(static_cast<T*>(p));
        });
        return *this;
    }

private:
    ScriptClass(ClassRegistry& registry, detail::ClassInfo& info)
        : MemberDeclarations<ScriptClass<T>, T>(info.fullName, info.members),
          registry_(registry),
          info_(info) {
        // The entry for T itself, which returns the pointer unchanged. Members declared on the
        // class and `instanceof` both ask CastTo for this type.
        info_.casts.emplace_back(std::type_index(typeid(T)), [](void* p) { return p; });
    }

    // Instantiated when DefaultConstructor() without arguments is used, so a T that has no default
    // constructor still compiles as long as that overload isn't called.
    static std::shared_ptr<T> MakeDefault() { return std::make_shared<T>(); }

    // Makes the shared constructor Callable on first use. A class that declares neither a default
    // constructor nor a factory leaves it empty, and the binder then refuses `new`.
    std::shared_ptr<detail::Callable> Constructor() {
        if (!info_.constructor) {
            info_.constructor = StaticCallable("constructor");
        }
        return info_.constructor;
    }
    [[nodiscard]] std::shared_ptr<detail::Callable> StaticCallable(
        const std::string& scriptName) const {
        auto callable = std::make_shared<detail::Callable>();
        callable->owner = info_.fullName;
        callable->scriptName = scriptName;
        return callable;
    }

    ClassRegistry& registry_;
    detail::ClassInfo& info_;
};

template <typename E>
class ScriptEnum {
public:
    static_assert(std::is_enum_v<E>);
    ScriptEnum(ClassRegistry& registry, const std::string& fullName)
        : info_(registry.AddEnum(fullName)) {}
    ScriptEnum& Value(const std::string& name, E value) {
        // Script numbers are doubles, which hold integers exactly up to a magnitude of 2^53.
        info_.values.emplace_back(
            ScriptName(name), static_cast<double>(static_cast<std::underlying_type_t<E>>(value)));
        return *this;
    }

private:
    detail::EnumInfo& info_;
};

}  // namespace plat::jsengine
