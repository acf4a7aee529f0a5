#include "LinkdeckSession/WebObjects/SessionTeardownHelper.h"

#include <string>
#include <typeindex>

#include <plat/jsengine/ClassRegistry.h>

#include "Common/Logging/Logger.h"

namespace LinkdeckSession::WebObjects {

using Brindlewave::UiCommon::Logger;
using CommonComponent::ISubscribable;
using LinkdeckBtPwa::IConnectableService;
using plat::jsengine::NativeObject;
using plat::jsengine::NativeObjectDictionary;

namespace {

// The object behind `object` as I, sharing its ownership, or null.
template <typename I>
std::shared_ptr<I> CastNative(const NativeObject& object) {
    if (object.IsNull()) {
        return nullptr;
    }
    const auto* cls = plat::jsengine::ClassRegistry::Instance().FindClass(object.Type());
    if (cls == nullptr) {
        return nullptr;
    }
    void* cast = cls->CastTo(object.Pointer().get(), std::type_index(typeid(I)));
    if (cast == nullptr) {
        return nullptr;
    }
    return std::shared_ptr<I>(object.Pointer(), static_cast<I*>(cast));
}

}  // namespace

std::shared_ptr<ISubscribable> SessionTeardownHelper::AsSubscribable(const NativeObject& object) {
    if (auto subscribable = CastNative<ISubscribable>(object)) {
        return subscribable;
    }
    return AsConnectable(object);
}

std::shared_ptr<IConnectableService> SessionTeardownHelper::AsConnectable(const NativeObject& object) {
    return CastNative<IConnectableService>(object);
}

void SessionTeardownHelper::SetSubscribables(const NativeObjectDictionary& webObjects, bool enable) {
    for (const auto& [name, object] : webObjects) {
        if (const auto subscribable = AsSubscribable(object)) {
            Logger::Log("setting subs for: " + name + " to: " + (enable ? "True" : "False"),
                        "SetSubscribables");
            subscribable->SetIsInvocable(enable);
        }
    }
}

void SessionTeardownHelper::EnableSubscribables(const NativeObjectDictionary& webObjects) {
    SetSubscribables(webObjects, true);
}

void SessionTeardownHelper::DisableSubscribables(const NativeObjectDictionary& webObjects) {
    SetSubscribables(webObjects, false);
}

plat::Task<void> SessionTeardownHelper::DisconnectConnectables(NativeObjectDictionary webObjects) {
    for (const auto& [name, object] : webObjects) {
        const auto connectable = AsConnectable(object);
        if (!connectable) {
            continue;
        }
        Logger::Log("FORCE disconnecting : " + name, "DisconnectConnectables");
        co_await connectable->ForceDisconnect();
        Logger::Log("disconnecting : " + name, "DisconnectConnectables");
        co_await connectable->Disconnect();
        Logger::Log("disconnected: " + name, "DisconnectConnectables");
    }
}

}  // namespace LinkdeckSession::WebObjects
