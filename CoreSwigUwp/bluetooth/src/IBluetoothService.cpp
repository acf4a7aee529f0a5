#include "CoreSwigUwp/bluetooth/IBluetoothService.h"

#include "CoreSwigUwp/Loan.h"

namespace Brindlewave::Swig::bluetooth {

namespace {

using CompletionKind = KindTraits<kinds::Cb<::corepwa::callbacks::common::ErrorCodeCallback>>;

void ConnectEntries(void* self, auto... slots) {
    BluetoothPINVOKE::Invoke<rows::IBluetoothService_director_connect>(self, slots...);
}

}  // namespace

IBluetoothService::IBluetoothService()
    : OwnedProxy(BluetoothPINVOKE::Call<rows::new_IBluetoothService>(), true) {
    BluetoothPINVOKE::CheckAfter<rows::new_IBluetoothService>();
    director_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); }, CPtr());
}

IBluetoothService::IBluetoothService(Overrides overrides)
    : OwnedProxy(BluetoothPINVOKE::Call<rows::new_IBluetoothService>(), true),
      overrides_(overrides) {
    BluetoothPINVOKE::CheckAfter<rows::new_IBluetoothService>();
}

IBluetoothService::~IBluetoothService() {
    DisposeNoThrow();
}

void IBluetoothService::ConnectSlots() {
    std::weak_ptr<IBluetoothService> weak = weak_from_this();
    // Each slot call converts the core's values first (so what the core handed over is
    // released even when the object is gone), then holds the object for the override.
    if (overrides_[0]) {
        director_.Bind<0>([weak](void* peer, void* callback) {
            const Loan<BluetoothPeer> borrowedPeer(peer);
            auto completion = CompletionKind::FromCore(callback);
            if (const auto self = weak.lock()) {
                self->connect(borrowedPeer.get(), std::move(completion));
            }
        });
    }
    if (overrides_[1]) {
        director_.Bind<1>([weak](void* callback) {
            auto completion = CompletionKind::FromCore(callback);
            if (const auto self = weak.lock()) {
                self->disconnect(std::move(completion));
            }
        });
    }
    if (overrides_[2]) {
        director_.Bind<2>([weak](void* callback) {
            auto completion = CompletionKind::FromCore(callback);
            if (const auto self = weak.lock()) {
                self->forceDisconnect(std::move(completion));
            }
        });
    }
    if (overrides_[3]) {
        director_.Bind<3>([weak](void* ec) {
            const Loan<common::error_code> code(ec);
            if (const auto self = weak.lock()) {
                self->dispatchOnDisconnected(code.get());
            }
        });
    }
    std::lock_guard lock(Mutex());
    if (CPtr() == nullptr) {
        return;
    }
    director_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); }, CPtr());
    slotsConnected_ = true;
}

void IBluetoothService::connect(Peer peer, Completion callback) {
    const CompletionKind::Arg completion(callback);
    BluetoothPINVOKE::Invoke<rows::IBluetoothService_connect>(
        CPtr(), ProxyBase::getCPtr(peer.get()), completion.get());
}

void IBluetoothService::disconnect(Completion callback) {
    const CompletionKind::Arg completion(callback);
    BluetoothPINVOKE::Invoke<rows::IBluetoothService_disconnect>(CPtr(), completion.get());
}

void IBluetoothService::forceDisconnect(Completion callback) {
    const CompletionKind::Arg completion(callback);
    if (overrides_[2]) {
        BluetoothPINVOKE::Invoke<
            rows::IBluetoothService_forceDisconnectSwigExplicitIBluetoothService>(CPtr(),
                                                                                  completion.get());
    } else {
        BluetoothPINVOKE::Invoke<rows::IBluetoothService_forceDisconnect>(CPtr(), completion.get());
    }
}

void IBluetoothService::dispatchOnDisconnected(ErrorCode ec) {
    void* code = ProxyBase::getCPtr(ec.get());
    if (overrides_[3]) {
        BluetoothPINVOKE::Invoke<
            rows::IBluetoothService_dispatchOnDisconnectedSwigExplicitIBluetoothService>(CPtr(),
                                                                                         code);
    } else {
        BluetoothPINVOKE::Invoke<rows::IBluetoothService_dispatchOnDisconnected>(CPtr(), code);
    }
}

std::shared_ptr<common::SignalErrorCodeCallback> IBluetoothService::SignalOf(void* address) const {
    return address == nullptr ? nullptr
                              : std::make_shared<common::SignalErrorCodeCallback>(address, false);
}

std::shared_ptr<common::SignalErrorCodeCallback> IBluetoothService::onDisconnected() const {
    return SignalOf(BluetoothPINVOKE::Invoke<rows::IBluetoothService_onDisconnected_get>(CPtr()));
}

std::shared_ptr<common::SignalErrorCodeCallback> IBluetoothService::onEventError() const {
    return SignalOf(BluetoothPINVOKE::Invoke<rows::IBluetoothService_onEventError_get>(CPtr()));
}

void IBluetoothService::Dispose() {
    std::lock_guard lock(Mutex());
    if (slotsConnected_ && CPtr() != nullptr) {
        slotsConnected_ = false;
        director_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); }, CPtr(),
                          true);
    }
    OwnedProxy::Dispose();
}

}  // namespace Brindlewave::Swig::bluetooth
