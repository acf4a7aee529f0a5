#pragma once

// What the binder knows of every script-visible class, enumeration and member group, and the
// process-wide registry that holds them. Registration happens through explicit
// `Register...ScriptClasses(ClassRegistry&)` calls (static initializers of static libraries
// are dropped by the linker), before any engine uses the classes; after that the registry is
// only read.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include <plat/ValueSet.h>

namespace plat::jsengine {

// The script name of a member: the leading run of upper-case letters lower-cased, except the
// run's last letter when the run is longer than one and a lower-case letter follows it
// (`IPAddress` -> `ipAddress`, `ID` -> `id`).
[[nodiscard]] std::string ScriptName(std::string_view name);
// An event's script name: the whole name lower-cased (`OnMessage` -> "onmessage").
[[nodiscard]] std::string EventName(std::string_view name);

// A conversion or call failure handed to script as a TypeError or RangeError. Converters
// throw it; the binder puts in front where it happened (class, member, argument).
class ScriptError : public std::runtime_error {
public:
    enum class Kind { Type, Range };
    ScriptError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    [[nodiscard]] Kind ErrorKind() const noexcept { return kind_; }
    [[nodiscard]] ScriptError Prefixed(const std::string& prefix) const {
        return {kind_, prefix + what()};
    }

private:
    Kind kind_;
};

[[nodiscard]] inline ScriptError TypeError(const std::string& message) {
    return {ScriptError::Kind::Type, message};
}
[[nodiscard]] inline ScriptError RangeError(const std::string& message) {
    return {ScriptError::Kind::Range, message};
}

// A native object as a dictionary or an "object" member holds it: the pointer with the type
// its class was registered for. Null is `null` in script.
class NativeObject {
public:
    NativeObject() = default;
    template <typename T>
    [[nodiscard]] static NativeObject Of(std::shared_ptr<T> object) {
        return NativeObject(std::type_index(typeid(T)),
                            std::static_pointer_cast<void>(std::move(object)));
    }
    // A native of the class registered for `type`.
    [[nodiscard]] static NativeObject OfType(std::type_index type, std::shared_ptr<void> object) {
        return {type, std::move(object)};
    }
    [[nodiscard]] bool IsNull() const noexcept { return pointer_ == nullptr; }
    [[nodiscard]] std::type_index Type() const noexcept { return type_; }
    [[nodiscard]] const std::shared_ptr<void>& Pointer() const noexcept { return pointer_; }

private:
    NativeObject(std::type_index type, std::shared_ptr<void> pointer)
        : type_(type), pointer_(std::move(pointer)) {}
    std::type_index type_ = std::type_index(typeid(void));
    std::shared_ptr<void> pointer_;
};

// What an "object" member carries: a plain value or a native object.
using ScriptAny = std::variant<plat::Value, NativeObject>;

namespace detail {

class EngineCore;
struct ClassInfo;

// One call of a member: `self` is the native object as the member's own type (null for
// statics and constructors).
struct CallFrame {
    JSContextRef ctx;
    EngineCore* core;
    void* self;
    JSObjectRef thisObject;
    std::size_t argc;
    const JSValueRef* argv;
    [[nodiscard]] JSValueRef Arg(std::size_t i) const {
        return i < argc ? argv[i] : JSValueMakeUndefined(ctx);
    }
};

using Invoker = std::function<JSValueRef(const CallFrame&)>;

// The overloads of one script name, by argument count.
struct Callable {
    std::string owner;       // the class's full name, for messages
    std::string scriptName;  // as script sees it
    std::string designName;  // as declared; overloads share it
    std::type_index selfType = std::type_index(typeid(void));  // void: a static
    std::map<std::size_t, Invoker> byArity;
    // Two overloads of one arity are a registration error.
    void Add(std::size_t arity, Invoker invoker);
    // Exact count; more arguments than the largest overload take it; else a TypeError.
    [[nodiscard]] JSValueRef Call(const CallFrame& frame) const;
};

struct PropertyInfo {
    std::shared_ptr<Callable> getter;
    std::shared_ptr<Callable> setter;  // null: read-only
};

class ListenerSet;

// Subscribes listeners to one event of a native (`self` as the member's type, `owner` the
// native's owning pointer); returns what unsubscribes, which does nothing once the native is
// gone.
using Subscriber = std::function<std::function<void()>(
    void* self, const std::shared_ptr<void>& owner, std::weak_ptr<EngineCore> core,
    std::weak_ptr<ListenerSet> listeners)>;

struct EventInfo {
    std::string name;  // lower-cased
    Subscriber subscribe;
    std::type_index selfType = std::type_index(typeid(void));
};

// A member group declared once and mixed into classes.
struct MemberTable {
    std::map<std::string, std::shared_ptr<Callable>> methods;
    std::map<std::string, PropertyInfo> properties;
    std::map<std::string, EventInfo> events;
    // A name already taken by a method, property or event: a registration error.
    void CheckFree(const std::string& owner, const std::string& name) const;
};

enum class Construction { None, Default, Factory };

struct ClassInfo {
    ClassInfo(std::string fullName, std::type_index type);
    std::string fullName;
    std::string nameSpace;
    std::string shortName;
    std::type_index type;
    Construction construction = Construction::None;
    std::shared_ptr<Callable> constructor;
    MemberTable members;
    MemberTable statics;
    // Every type a native of this class may be taken as, with the cast from the class's own.
    std::vector<std::pair<std::type_index, void* (*)(void*)>> casts;
    [[nodiscard]] void* CastTo(void* self, std::type_index target) const;
};

struct EnumInfo {
    std::string fullName;
    std::string nameSpace;
    std::string shortName;
    std::vector<std::pair<std::string, double>> values;
};

struct InterfaceInfo {
    std::string fullName;
    std::type_index type;
    MemberTable members;
};

}  // namespace detail

class ClassRegistry {
public:
    [[nodiscard]] static ClassRegistry& Instance();

    // A second class, enumeration or interface of one name or type is a registration error
    // (InvalidOperationException).
    detail::ClassInfo& AddClass(const std::string& fullName, std::type_index type);
    detail::EnumInfo& AddEnum(const std::string& fullName);
    detail::InterfaceInfo& AddInterface(const std::string& fullName, std::type_index type);

    [[nodiscard]] const detail::ClassInfo* FindClass(std::type_index type) const;
    [[nodiscard]] const detail::ClassInfo* FindClass(const std::string& fullName) const;
    [[nodiscard]] const detail::InterfaceInfo* FindInterface(std::type_index type) const;
    // The classes and enumerations of `ns` and of every namespace below it.
    [[nodiscard]] std::vector<const detail::ClassInfo*> ClassesIn(const std::string& ns) const;
    [[nodiscard]] std::vector<const detail::EnumInfo*> EnumsIn(const std::string& ns) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<detail::ClassInfo>> classes_;
    std::vector<std::unique_ptr<detail::EnumInfo>> enums_;
    std::vector<std::unique_ptr<detail::InterfaceInfo>> interfaces_;
};

}  // namespace plat::jsengine
