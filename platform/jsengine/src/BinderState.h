#pragma once

// What the binder keeps per engine: one wrapper per native while it lives (weakly held, so the
// wrapper can go), and the prototype, constructor and enumeration objects it made.

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <plat/jsengine/ClassRegistry.h>
#include <plat/jsengine/JavaScriptEngine.h>
#include <plat/jsengine/detail/Private.h>

namespace plat::jsengine::detail {

class EngineCore;

// The listeners of one event of one wrapper. While it has any, it keeps the wrapper alive
// and the native subscribed; engine thread only.
class ListenerSet {
public:
    std::string type;
    std::vector<JavaScriptValue> listeners;
    JavaScriptValue onHandler;  // the `on...` property
    JavaScriptValue target;     // the wrapper, kept while anyone listens
    std::function<void()> unsubscribe;
    std::uint64_t teardownToken = 0;

    [[nodiscard]] bool Empty() const noexcept { return listeners.empty() && onHandler.IsEmpty(); }
    void Clear() noexcept;
};

// A wrapper's private data: the native it stands for, with its class.
class WrapperHolder final : public PrivateHolder {
public:
    WrapperHolder(ReleaseQueue& queue, const ClassInfo& cls, std::shared_ptr<void> native,
                  std::uint64_t id);
    ~WrapperHolder() override;
    void Released(EngineCore& core) noexcept override;

    const ClassInfo* cls;
    std::shared_ptr<void> native;
    std::uint64_t id;
    std::map<std::string, std::shared_ptr<ListenerSet>> events;
};

class BinderState {
public:
    explicit BinderState(EngineCore& core) noexcept : core_(core) {}
    void Teardown() noexcept;

    [[nodiscard]] JSValueRef Wrap(JSContextRef ctx, const ClassInfo& cls,
                                  const std::shared_ptr<void>& native);
    void Forget(void* native, std::uint64_t id) noexcept;
    [[nodiscard]] JSObjectRef Prototype(JSContextRef ctx, const ClassInfo& cls);
    [[nodiscard]] JSObjectRef Constructor(JSContextRef ctx, const ClassInfo& cls);
    [[nodiscard]] JSObjectRef Enumeration(JSContextRef ctx, const EnumInfo& info);

private:
    struct Identity {
        JavaScriptValue weak;  // a WeakRef to the wrapper
        std::uint64_t id;
    };
    struct ClassObjects {
        JavaScriptValue prototype;
        JavaScriptValue constructor;
    };

    EngineCore& core_;
    std::unordered_map<void*, Identity> identity_;
    std::unordered_map<const ClassInfo*, ClassObjects> classes_;
    std::unordered_map<const EnumInfo*, JavaScriptValue> enums_;
    std::uint64_t nextId_ = 0;
};

}  // namespace plat::jsengine::detail
