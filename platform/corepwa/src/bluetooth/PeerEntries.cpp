// The entries of BluetoothPeer and BluetoothPeerVector.

#include "BluetoothObjects.h"
#include "VectorEntries.h"

namespace plat::corepwa {

using bluetooth::kBluetoothPeer;
using bluetooth::kBluetoothPeerObject;
using bluetooth::PeerCore;
using bluetooth::Peers;
namespace brows = ::corepwa::rows::bluetooth;

namespace {

std::optional<MacAddress> AddressArgument(void* address, std::string_view entry) {
    if (address == nullptr) {
        return std::nullopt;
    }
    return *Expect<MacAddress>(address, kCMacAddress, entry);
}

void* NewPeer(std::optional<MacAddress> address, WideText name, std::uint32_t deviceClass,
              bool paired) {
    auto peer = Peers::Make(kBluetoothPeerObject, address, std::move(name), deviceClass, paired);
    peer->Publish();
    return Peers::NewHandle(std::move(peer), kBluetoothPeer);
}

std::shared_ptr<PeerCore> Self(void* self, std::string_view entry) {
    return Peers::Of(self, kBluetoothPeer, entry);
}

}  // namespace

#define BT_SHIM(member) Shim<brows::member, BluetoothCore>

CORE_DEFINE_IN(bluetooth, void*, new_BluetoothPeer__SWIG_0, (void* address)) {
    return BT_SHIM(new_BluetoothPeer__SWIG_0)([&](auto entry) {
        return NewPeer(AddressArgument(address, entry), WideText(std::u16string()), 0, false);
    });
}
CORE_DEFINE_IN(bluetooth, void*, new_BluetoothPeer__SWIG_1, (const char* name)) {
    return BT_SHIM(new_BluetoothPeer__SWIG_1)([&](auto) {
        const auto narrow = Narrow(name);
        return NewPeer(std::nullopt, narrow ? WideText(ToUtf16(*narrow)) : std::nullopt, 0, false);
    });
}
CORE_DEFINE_IN(bluetooth, void*, new_BluetoothPeer__SWIG_2,
               (void* address, const char16_t* name, uint32_t deviceClass, int32_t paired)) {
    return BT_SHIM(new_BluetoothPeer__SWIG_2)([&](auto entry) {
        return NewPeer(AddressArgument(address, entry), Wide(name), deviceClass, paired != 0);
    });
}
CORE_DEFINE_IN(bluetooth, void, delete_BluetoothPeer, (void* self)) {
    BT_SHIM(delete_BluetoothPeer)
    ([&](auto entry) { Peers::DeleteHandle(self, kBluetoothPeer, entry); });
}
CORE_DEFINE_IN(bluetooth, void*, BluetoothPeer_address, (void* self)) {
    return BT_SHIM(BluetoothPeer_address)(
        [&](auto entry) -> void* { return Self(self, entry)->Address(); });
}
CORE_DEFINE_IN(bluetooth, char16_t*, BluetoothPeer_name, (void* self)) {
    return BT_SHIM(BluetoothPeer_name)([&](auto entry) {
        return CallbacksOf(ModuleId::bluetooth).MakeWString(Self(self, entry)->Name());
    });
}
CORE_DEFINE_IN(bluetooth, uint32_t, BluetoothPeer_deviceClass, (void* self)) {
    return BT_SHIM(BluetoothPeer_deviceClass)(
        [&](auto entry) { return Self(self, entry)->DeviceClass(); });
}
CORE_DEFINE_IN(bluetooth, int32_t, BluetoothPeer_deviceType, (void* self)) {
    return BT_SHIM(BluetoothPeer_deviceType)(
        [&](auto entry) { return bluetooth::DeviceTypeOf(Self(self, entry)->DeviceClass()); });
}
CORE_DEFINE_IN(bluetooth, int32_t, BluetoothPeer_isPaired, (void* self)) {
    return BT_SHIM(BluetoothPeer_isPaired)(
        [&](auto entry) { return Control::Instance().FromBool(Self(self, entry)->Paired()); });
}
CORE_DEFINE_IN(bluetooth, void, BluetoothPeer_update,
               (void* self, const char16_t* name, uint32_t deviceClass, int32_t paired)) {
    BT_SHIM(BluetoothPeer_update)
    ([&](auto entry) { Self(self, entry)->Update(Wide(name), deviceClass, paired != 0); });
}
CORE_DEFINE_IN(bluetooth, void, BluetoothPeer_touch, (void* self)) {
    BT_SHIM(BluetoothPeer_touch)([&](auto entry) { Self(self, entry)->Touch(); });
}
CORE_DEFINE_IN(bluetooth, void, BluetoothPeer_markStale, (void* self)) {
    BT_SHIM(BluetoothPeer_markStale)([&](auto entry) { Self(self, entry)->MarkStale(); });
}
CORE_DEFINE_IN(bluetooth, int32_t, BluetoothPeer_isStale, (void* self)) {
    return BT_SHIM(BluetoothPeer_isStale)(
        [&](auto entry) { return Control::Instance().FromBool(Self(self, entry)->Stale()); });
}

#define CORE_VEC_MODULE bluetooth
#define CORE_VEC_ROWS ::corepwa::rows::bluetooth
#define CORE_VEC_CORE BluetoothCore
using bluetooth::kBluetoothPeerVector;
using bluetooth::PeerElement;
using bluetooth::PeerVectorData;
CORE_VECTOR_BASE(BluetoothPeerVector, PeerVectorData, PeerElement, void*, void*)

}  // namespace plat::corepwa
