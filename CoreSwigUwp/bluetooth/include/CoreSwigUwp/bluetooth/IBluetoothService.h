#pragma once

// The base of every core service that runs over a Bluetooth link to the phone, and an
// overridable class: a program subclass may override its four operations, which the core
// then calls on its own thread (slots 0 connect, 1 disconnect, 2 forceDisconnect,
// 3 dispatchOnDisconnected). Only forceDisconnect and dispatchOnDisconnected have an
// implementation of the core's own; the base operation of an overriding class reaches it
// through the explicit entry, so it never comes back to the override.
//
// A director (a subclass that overrides) is made by Make<Derived>(args...), which connects
// its slots once the object is owned by the returned pointer; its constructor hands
// OverridesOf<Derived>() to the protected constructor:
//
//     class MyService : public IBluetoothService {
//     public:
//         MyService() : IBluetoothService(OverridesOf<MyService>()) {}
//         void forceDisconnect(Completion callback) override;
//     };
//     auto service = IBluetoothService::Make<MyService>();
//
// Dispose of a director first connects null slots, which returns once the core's slot calls
// in flight on other threads ended; then the core object is released. The pointer Make
// returns disposes before the destructors run, and every slot call holds the object for its
// duration, so no override runs on an object being destroyed. Completions and the signals
// belong to the common module's families: their functions run on the UI thread.
//
// Every operation checks for a failure the core raised during its call, except Dispose and
// the slot connection.

#include <functional>
#include <memory>

#include "CoreSwigUwp/ClassDirector.h"
#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/bluetooth/BluetoothPINVOKE.h"
#include "CoreSwigUwp/bluetooth/BluetoothPeer.h"
#include "CoreSwigUwp/common/Callbacks.h"
#include "corepwa/bluetooth_slots.h"

namespace Brindlewave::Swig::bluetooth {

class IBluetoothService : public OwnedProxy<BluetoothPINVOKE, rows::delete_IBluetoothService>,
                          public std::enable_shared_from_this<IBluetoothService> {
public:
    using Director = ClassDirector<::corepwa::slots::bluetooth::IBluetoothService>;
    using Overrides = Director::Overrides;
    // A completion handler: runs with the operation's result code.
    using Completion = common::ErrorCodeCallback::Function;
    using Peer = std::shared_ptr<BluetoothPeer>;
    using ErrorCode = std::shared_ptr<common::error_code>;

    // The slots `Derived` overrides, by the exact parameter types of each operation.
    template <class Derived>
    static constexpr Overrides OverridesOf() noexcept {
        return {BRINDLEWAVE_SWIG_DECLARES(IBluetoothService, Derived, connect, Peer, Completion),
                BRINDLEWAVE_SWIG_DECLARES(IBluetoothService, Derived, disconnect, Completion),
                BRINDLEWAVE_SWIG_DECLARES(IBluetoothService, Derived, forceDisconnect, Completion),
                BRINDLEWAVE_SWIG_DECLARES(IBluetoothService, Derived, dispatchOnDisconnected,
                                          ErrorCode)};
    }

    // A director of class `Derived`, its slots connected; disposed before it is destroyed.
    template <class Derived, class... Args>
    [[nodiscard]] static std::shared_ptr<Derived> Make(Args&&... args) {
        std::shared_ptr<Derived> service(new Derived(std::forward<Args>(args)...),
                                         [](Derived* dying) {
                                             dying->DisposeNoThrow();
                                             delete dying;
                                         });
        service->ConnectSlots();
        return service;
    }

    // A new core service of the base class itself, owned; every slot null.
    IBluetoothService();
    // A proxy over an existing core service (the derived sessions pass their base handle).
    IBluetoothService(void* cPtr, bool cMemoryOwnBase) noexcept
        : OwnedProxy(cPtr, cMemoryOwnBase) {}
    ~IBluetoothService() override;

    virtual void connect(Peer peer, Completion callback);
    virtual void disconnect(Completion callback);
    virtual void forceDisconnect(Completion callback);
    virtual void dispatchOnDisconnected(ErrorCode ec);

    // The service's signals, borrowed: a new proxy per read, none for a null handle.
    [[nodiscard]] std::shared_ptr<common::SignalErrorCodeCallback> onDisconnected() const;
    [[nodiscard]] std::shared_ptr<common::SignalErrorCodeCallback> onEventError() const;

    void Dispose() override;

    // The slots this object handed the core entry points for (tests).
    [[nodiscard]] Overrides ConnectedSlots() const noexcept { return director_.Bound(); }

protected:
    // A director's core object, owned; Make connects the slots in `overrides`.
    explicit IBluetoothService(Overrides overrides);

private:
    void ConnectSlots();
    [[nodiscard]] std::shared_ptr<common::SignalErrorCodeCallback> SignalOf(void* address) const;

    Overrides overrides_{};
    Director director_;
    bool slotsConnected_ = false;
};

}  // namespace Brindlewave::Swig::bluetooth
