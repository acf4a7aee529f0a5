#include "CoreSwigUwp/bluetooth/BluetoothPeer.h"

namespace Brindlewave::Swig::bluetooth {

BluetoothPeer::BluetoothPeer(const common::CMacAddress* address)
    : OwnedProxy(
          BluetoothPINVOKE::Call<rows::new_BluetoothPeer__SWIG_0>(ProxyBase::getCPtr(address)),
          true) {
    BluetoothPINVOKE::CheckAfter<rows::new_BluetoothPeer__SWIG_0>();
}

BluetoothPeer::BluetoothPeer(const Text& name)
    : OwnedProxy(BluetoothPINVOKE::Invoke<rows::new_BluetoothPeer__SWIG_1>(NarrowArg(name)), true) {
}

BluetoothPeer::BluetoothPeer(const common::CMacAddress* address, const Text& name,
                             std::uint32_t deviceClass, bool paired)
    : OwnedProxy(BluetoothPINVOKE::Call<rows::new_BluetoothPeer__SWIG_2>(
                     ProxyBase::getCPtr(address), WideArg(name).get(), deviceClass, paired ? 1 : 0),
                 true) {
    BluetoothPINVOKE::CheckAfter<rows::new_BluetoothPeer__SWIG_2>();
}

std::shared_ptr<common::CMacAddress> BluetoothPeer::address() const {
    auto address = std::make_shared<common::CMacAddress>(
        BluetoothPINVOKE::Call<rows::BluetoothPeer_address>(CPtr()), false);
    BluetoothPINVOKE::CheckAfter<rows::BluetoothPeer_address>();
    return address;
}

Text BluetoothPeer::name() const {
    return BluetoothPINVOKE::InvokeText<rows::BluetoothPeer_name>(CPtr());
}

std::uint32_t BluetoothPeer::deviceClass() const {
    return BluetoothPINVOKE::Invoke<rows::BluetoothPeer_deviceClass>(CPtr());
}

BluetoothPeer::Type BluetoothPeer::deviceType() const {
    return static_cast<Type>(BluetoothPINVOKE::Invoke<rows::BluetoothPeer_deviceType>(CPtr()));
}

bool BluetoothPeer::isPaired() const {
    return BluetoothPINVOKE::InvokeBool<rows::BluetoothPeer_isPaired>(CPtr());
}

void BluetoothPeer::update(const Text& name, std::uint32_t deviceClass, bool paired) {
    BluetoothPINVOKE::Invoke<rows::BluetoothPeer_update>(CPtr(), WideArg(name).get(), deviceClass,
                                                         paired ? 1 : 0);
}

void BluetoothPeer::touch() {
    BluetoothPINVOKE::Invoke<rows::BluetoothPeer_touch>(CPtr());
}

void BluetoothPeer::markStale() {
    BluetoothPINVOKE::Invoke<rows::BluetoothPeer_markStale>(CPtr());
}

bool BluetoothPeer::isStale() const {
    return BluetoothPINVOKE::InvokeBool<rows::BluetoothPeer_isStale>(CPtr());
}

}  // namespace Brindlewave::Swig::bluetooth
