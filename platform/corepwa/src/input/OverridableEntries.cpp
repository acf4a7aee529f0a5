// The entries of IWindowState, IRemoteMouseInfoProvider and IBluetoothSDPController: classes
// the program implements, which the core never calls on its own here. Each operation goes to
// its slot (Overridable.h). A completion handed to a provider's override is a copy the
// override owns; descData is lent for the call as its address and byte count.

#include <array>
#include <memory>

#include "ContextCore.h"
#include "InputShares.h"
#include "Overridable.h"
#include "SharedObjects.h"
#include "Shim.h"
#include "bluetooth/BluetoothObjects.h"
#include "corepwa/input_rows.h"
#include "corepwa/input_slots.h"

namespace plat::corepwa {

namespace irows = ::corepwa::rows::input;
namespace islots = ::corepwa::slots::input;

namespace {

inline constexpr ClassId kWindowState{"IWindowState"};
inline constexpr ClassId kMouseInfo{"IRemoteMouseInfoProvider"};
inline constexpr ClassId kMouseInfoObject{"IRemoteMouseInfoProvider object"};
inline constexpr ClassId kSdpController{"IBluetoothSDPController"};
inline constexpr ClassId kSdpControllerObject{"IBluetoothSDPController object"};

using WindowStateCore = input::Overridable<islots::IWindowState>;
using SdpControllerCore = input::Overridable<islots::IBluetoothSDPController>;

class MouseInfoCore : public input::Overridable<islots::IRemoteMouseInfoProvider> {
public:
    void Publish() {
        const Registry::Key owner{this, &kMouseInfoObject};
        using TwoInt = callbacks::abi::common::TwoIntCallback;
        using Dimensions = callbacks::abi::common::TwoIntDoubleIntCallback;
        Registry::Instance().AddView(&cursorMove, callbacks::Classes<TwoInt>::signal, owner);
        Registry::Instance().AddView(&viewPort, callbacks::Classes<TwoInt>::signal, owner);
        Registry::Instance().AddView(&dimensions, callbacks::Classes<Dimensions>::signal, owner);
    }
    callbacks::SignalCore cursorMove;
    callbacks::SignalCore viewPort;
    callbacks::SignalCore dimensions;
};

using MouseInfos = SharedObjects<MouseInfoCore>;
using SdpControllers = SharedObjects<SdpControllerCore>;

WindowStateCore* WindowOf(void* self, std::string_view entry) {
    return Expect<WindowStateCore>(self, kWindowState, entry);
}
std::shared_ptr<MouseInfoCore> MouseInfoOf(void* self, std::string_view entry) {
    return MouseInfos::Of(self, kMouseInfo, entry);
}
std::shared_ptr<SdpControllerCore> SdpOf(void* self, std::string_view entry) {
    return SdpControllers::Of(self, kSdpController, entry);
}

}  // namespace

#define OVERRIDABLE_SHIM(member) Shim<irows::member, InputCore>

CORE_DEFINE_IN(input, void*, new_IWindowState, ()) {
    return OVERRIDABLE_SHIM(new_IWindowState)(
        [&](auto) -> void* { return Adopt(std::make_unique<WindowStateCore>(), kWindowState); });
}
CORE_DEFINE_IN(input, void, delete_IWindowState, (void* self)) {
    OVERRIDABLE_SHIM(delete_IWindowState)([&](auto entry) {
        if (self == nullptr) {
            return;
        }
        auto* state = WindowOf(self, entry);
        Registry::Instance().RemoveObject(state, kWindowState);
        delete state;
    });
}
CORE_DEFINE_IN(input, void, IWindowState_director_connect,
               (void* self, CORE_SLOT_PARAMS(input, IWindowState, 2))) {
    OVERRIDABLE_SHIM(IWindowState_director_connect)
    ([&](auto entry) { media::ConnectSlots(WindowOf(self, entry)->slots, slot0, slot1); });
}
CORE_DEFINE_IN(input, int32_t, IWindowState_getHovered, (void* self)) {
    return OVERRIDABLE_SHIM(IWindowState_getHovered)(
        [&](auto entry) { return WindowOf(self, entry)->template Dispatch<0, int32_t>(); });
}
CORE_DEFINE_IN(input, int32_t, IWindowState_getFocued, (void* self)) {
    return OVERRIDABLE_SHIM(IWindowState_getFocued)(
        [&](auto entry) { return WindowOf(self, entry)->template Dispatch<1, int32_t>(); });
}

CORE_DEFINE_IN(input, void*, new_IRemoteMouseInfoProvider, ()) {
    return OVERRIDABLE_SHIM(new_IRemoteMouseInfoProvider)([&](auto) {
        auto provider = MouseInfos::Make(kMouseInfoObject);
        provider->Publish();
        return MouseInfos::NewHandle(std::move(provider), kMouseInfo);
    });
}
CORE_DEFINE_IN(input, void, delete_IRemoteMouseInfoProvider, (void* self)) {
    OVERRIDABLE_SHIM(delete_IRemoteMouseInfoProvider)
    ([&](auto entry) { MouseInfos::DeleteHandle(self, kMouseInfo, entry); });
}
CORE_DEFINE_IN(input, void, IRemoteMouseInfoProvider_director_connect,
               (void* self, CORE_SLOT_PARAMS(input, IRemoteMouseInfoProvider, 2))) {
    OVERRIDABLE_SHIM(IRemoteMouseInfoProvider_director_connect)
    ([&](auto entry) { media::ConnectSlots(MouseInfoOf(self, entry)->slots, slot0, slot1); });
}
// The override owns the copy of the caller's completion it is handed; without an override
// the copy is released before the failure is raised.
template <std::size_t N>
void MouseInfoOperation(void* self, void* callback, std::string_view entry) {
    const auto provider = MouseInfoOf(self, entry);
    void* copy = bluetooth::CopyCompletion(callback, entry);
    try {
        provider->template Dispatch<N, void>(copy);
    } catch (const CoreError&) {
        callbacks::FunctionCore::Delete(
            copy, callbacks::Classes<callbacks::abi::common::ErrorCodeCallback>::function, entry);
        throw;
    }
}
#define MOUSE_INFO_OP(member, N)                                                            \
    CORE_DEFINE_IN(input, void, IRemoteMouseInfoProvider_##member, (void* self, void* cb)) { \
        OVERRIDABLE_SHIM(IRemoteMouseInfoProvider_##member)(                                 \
            [&](auto entry) { MouseInfoOperation<N>(self, cb, entry); });                   \
    }
MOUSE_INFO_OP(start, 0)
MOUSE_INFO_OP(stop, 1)
#undef MOUSE_INFO_OP
#define MOUSE_INFO_SIGNAL(name, member)                                                   \
    CORE_DEFINE_IN(input, void*, IRemoteMouseInfoProvider_##name##_get, (void* self)) {   \
        return OVERRIDABLE_SHIM(IRemoteMouseInfoProvider_##name##_get)(                   \
            [&](auto entry) -> void* { return &MouseInfoOf(self, entry)->member; });       \
    }
MOUSE_INFO_SIGNAL(onCursorMove, cursorMove)
MOUSE_INFO_SIGNAL(onCursorViewPortChanged, viewPort)
MOUSE_INFO_SIGNAL(onLogicalDimensionsChanged, dimensions)
#undef MOUSE_INFO_SIGNAL

CORE_DEFINE_IN(input, void*, new_IBluetoothSDPController, ()) {
    return OVERRIDABLE_SHIM(new_IBluetoothSDPController)([&](auto) {
        return SdpControllers::NewHandle(SdpControllers::Make(kSdpControllerObject),
                                         kSdpController);
    });
}
CORE_DEFINE_IN(input, void, delete_IBluetoothSDPController, (void* self)) {
    OVERRIDABLE_SHIM(delete_IBluetoothSDPController)
    ([&](auto entry) { SdpControllers::DeleteHandle(self, kSdpController, entry); });
}
CORE_DEFINE_IN(input, void, IBluetoothSDPController_director_connect,
               (void* self, CORE_SLOT_PARAMS(input, IBluetoothSDPController, 4))) {
    OVERRIDABLE_SHIM(IBluetoothSDPController_director_connect)
    ([&](auto entry) {
        media::ConnectSlots(SdpOf(self, entry)->slots, slot0, slot1, slot2, slot3);
    });
}
CORE_DEFINE_IN(input, int32_t, IBluetoothSDPController_start, (void* self)) {
    return OVERRIDABLE_SHIM(IBluetoothSDPController_start)(
        [&](auto entry) { return SdpOf(self, entry)->template Dispatch<0, int32_t>(); });
}
CORE_DEFINE_IN(input, int32_t, IBluetoothSDPController_stop, (void* self)) {
    return OVERRIDABLE_SHIM(IBluetoothSDPController_stop)(
        [&](auto entry) { return SdpOf(self, entry)->template Dispatch<1, int32_t>(); });
}
CORE_DEFINE_IN(input, int32_t, IBluetoothSDPController_addHIDDeviceRecord,
               (void* self, const char* serviceName, const char* description,
                const char* provider, int16_t subclass, const uint8_t* descData,
                int32_t descDataSize)) {
    return OVERRIDABLE_SHIM(IBluetoothSDPController_addHIDDeviceRecord)([&](auto entry) {
        return SdpOf(self, entry)->template Dispatch<2, int32_t>(serviceName, description, provider,
                                                         subclass, descData, descDataSize);
    });
}
CORE_DEFINE_IN(input, int32_t, IBluetoothSDPController_removeHIDDeviceRecord, (void* self)) {
    return OVERRIDABLE_SHIM(IBluetoothSDPController_removeHIDDeviceRecord)(
        [&](auto entry) { return SdpOf(self, entry)->template Dispatch<3, int32_t>(); });
}

namespace input {

void* ShareOfInputObject(std::string_view className, void* handle) {
    constexpr std::string_view kEntry = "ShareOf";
    if (className == kContext.name) {
        return Contexts::NewHandle(Contexts::Of(handle, kContext, kEntry), kContext);
    }
    if (className == kMouseInfo.name) {
        return MouseInfos::NewHandle(MouseInfos::Of(handle, kMouseInfo, kEntry), kMouseInfo);
    }
    if (className == kSdpController.name) {
        return SdpControllers::NewHandle(SdpControllers::Of(handle, kSdpController, kEntry),
                                         kSdpController);
    }
    return nullptr;
}

}  // namespace input
}  // namespace plat::corepwa
