// The entries of IBluetoothService, the service base. The core's own forceDisconnect answers
// 0 on the core's thread (a bare service has no link to drop); its own dispatchOnDisconnected
// emits onDisconnected. connect and disconnect have no implementation of the core's own.

#include "BluetoothObjects.h"
#include "CoreThread.h"
#include "input/InputShares.h"

namespace plat::corepwa {

using bluetooth::kIBluetoothService;
using bluetooth::kIBluetoothServiceObject;
using bluetooth::ServiceCore;
using bluetooth::Services;
namespace brows = ::corepwa::rows::bluetooth;
namespace bslots = ::corepwa::slots::bluetooth;

namespace {

std::shared_ptr<ServiceCore> Self(void* self, std::string_view entry) {
    return Services::Of(self, kIBluetoothService, entry);
}

template <std::size_t N>
using SlotEntry = bslots::IBluetoothService::Slot<N>::Entry;

}  // namespace

#define BT_SHIM(member) Shim<brows::member, BluetoothCore>

CORE_DEFINE_IN(bluetooth, void*, new_IBluetoothService, ()) {
    return BT_SHIM(new_IBluetoothService)([&](auto) {
        auto service = Services::Make(kIBluetoothServiceObject);
        service->Publish();
        return Services::NewHandle(std::move(service), kIBluetoothService);
    });
}
CORE_DEFINE_IN(bluetooth, void, delete_IBluetoothService, (void* self)) {
    BT_SHIM(delete_IBluetoothService)
    ([&](auto entry) { Services::DeleteHandle(self, kIBluetoothService, entry); });
}
CORE_DEFINE_IN(bluetooth, void, IBluetoothService_connect,
               (void* self, void* peer, void* callback)) {
    BT_SHIM(IBluetoothService_connect)
    ([&](auto entry) {
        const auto service = Self(self, entry);
        service->Dispatch(
            0,
            [&](callbacks::ErasedEntry slot) {
                reinterpret_cast<SlotEntry<0>>(slot)(peer,
                                                     bluetooth::CopyCompletion(callback, entry));
            },
            service->HasOwnConnect() ? std::function<void()>([&] {
                service->OwnConnect(
                    bluetooth::Peers::OfOptional(peer, bluetooth::kBluetoothPeer, entry),
                    bluetooth::CopyCompletion(callback, entry));
            })
                                     : nullptr);
    });
}
CORE_DEFINE_IN(bluetooth, void, IBluetoothService_disconnect, (void* self, void* callback)) {
    BT_SHIM(IBluetoothService_disconnect)
    ([&](auto entry) {
        const auto service = Self(self, entry);
        service->Dispatch(
            1,
            [&](callbacks::ErasedEntry slot) {
                reinterpret_cast<SlotEntry<1>>(slot)(bluetooth::CopyCompletion(callback, entry));
            },
            service->HasOwnConnect() ? std::function<void()>([&] {
                service->OwnDisconnect(bluetooth::CopyCompletion(callback, entry));
            })
                                     : nullptr);
    });
}
CORE_DEFINE_IN(bluetooth, void, IBluetoothService_forceDisconnect, (void* self, void* callback)) {
    BT_SHIM(IBluetoothService_forceDisconnect)
    ([&](auto entry) {
        const auto service = Self(self, entry);
        service->Dispatch(
            2,
            [&](callbacks::ErasedEntry slot) {
                reinterpret_cast<SlotEntry<2>>(slot)(bluetooth::CopyCompletion(callback, entry));
            },
            [&] { service->OwnForceDisconnect(bluetooth::CopyCompletion(callback, entry)); });
    });
}
CORE_DEFINE_IN(bluetooth, void, IBluetoothService_forceDisconnectSwigExplicitIBluetoothService,
               (void* self, void* callback)) {
    BT_SHIM(IBluetoothService_forceDisconnectSwigExplicitIBluetoothService)
    ([&](auto entry) {
        Self(self, entry)->OwnForceDisconnect(bluetooth::CopyCompletion(callback, entry));
    });
}
CORE_DEFINE_IN(bluetooth, void*, IBluetoothService_onDisconnected_get, (void* self)) {
    return BT_SHIM(IBluetoothService_onDisconnected_get)(
        [&](auto entry) -> void* { return &Self(self, entry)->OnDisconnected(); });
}
CORE_DEFINE_IN(bluetooth, void*, IBluetoothService_onEventError_get, (void* self)) {
    return BT_SHIM(IBluetoothService_onEventError_get)(
        [&](auto entry) -> void* { return &Self(self, entry)->OnEventError(); });
}
CORE_DEFINE_IN(bluetooth, void, IBluetoothService_dispatchOnDisconnected, (void* self, void* ec)) {
    BT_SHIM(IBluetoothService_dispatchOnDisconnected)
    ([&](auto entry) { Self(self, entry)->DispatchOnDisconnected(ec, entry); });
}
CORE_DEFINE_IN(bluetooth, void,
               IBluetoothService_dispatchOnDisconnectedSwigExplicitIBluetoothService,
               (void* self, void* ec)) {
    BT_SHIM(IBluetoothService_dispatchOnDisconnectedSwigExplicitIBluetoothService)
    ([&](auto entry) { Self(self, entry)->OwnDispatchOnDisconnected(ec, entry); });
}
CORE_DEFINE_IN(bluetooth, void, IBluetoothService_director_connect,
               (void* self, CORE_SLOT_PARAMS(bluetooth, IBluetoothService, 4))) {
    BT_SHIM(IBluetoothService_director_connect)
    ([&](auto entry) {
        Self(self, entry)
            ->ConnectSlots({reinterpret_cast<callbacks::ErasedEntry>(slot0),
                            reinterpret_cast<callbacks::ErasedEntry>(slot1),
                            reinterpret_cast<callbacks::ErasedEntry>(slot2),
                            reinterpret_cast<callbacks::ErasedEntry>(slot3)});
    });
}

}  // namespace plat::corepwa

namespace plat::corepwa::testing {

void* ShareOf(std::string_view className, void* handle) {
    if (className == bluetooth::kIBluetoothService.name) {
        return Services::NewHandle(Services::Of(handle, kIBluetoothService, "ShareOf"),
                                   kIBluetoothService);
    }
    if (className == bluetooth::kBluetoothPeer.name) {
        return bluetooth::Peers::NewHandle(
            bluetooth::Peers::Of(handle, bluetooth::kBluetoothPeer, "ShareOf"),
            bluetooth::kBluetoothPeer);
    }
    if (void* share = input::ShareOfInputObject(className, handle)) {
        return share;
    }
    throw std::invalid_argument("no shared class named " + std::string(className));
}

bool WaitForSlotsConnectWaiting(void* serviceHandle, std::chrono::milliseconds deadline) {
    return Services::Of(serviceHandle, kIBluetoothService, "WaitForSlotsConnectWaiting")
        ->WaitForConnectWaiting(deadline);
}

}  // namespace plat::corepwa::testing
