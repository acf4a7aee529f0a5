#pragma once

// What every Bluetooth web object that holds a connection to the phone offers, so that script
// and the session's teardown treat them alike. The operations answer 0 when the attempt could
// start (or the lower layer's error value, where an object says so); the outcome reaches
// script as ConnectionStateChanged, raised on the main dispatcher and gated by the object's
// IsInvocable, which the interface extends (implementations usually take the gate from
// CommonComponent::Subscribable).

#include <cstdint>
#include <functional>
#include <string>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckBtPwa/common/ProfileConnState.h"
#include "plat/Event.h"
#include "plat/Task.h"

namespace LinkdeckBtPwa {

class IConnectableService : public virtual CommonComponent::ISubscribable {
public:
    IConnectableService() = default;
    IConnectableService(const IConnectableService&) = delete;
    IConnectableService& operator=(const IConnectableService&) = delete;
    virtual ~IConnectableService() = default;

    [[nodiscard]] virtual plat::Event<common::ProfileConnState>& ConnectionStateChanged() = 0;
    // Whether the phone is an iPhone; objects to which it does not apply ignore it.
    [[nodiscard]] virtual plat::Task<std::int32_t> SetOs(bool isIos) = 0;
    // `btPeerId`: the phone's Bluetooth device id as the platform's enumeration gives it.
    [[nodiscard]] virtual plat::Task<std::int32_t> Connect(std::string btPeerId) = 0;
    [[nodiscard]] virtual plat::Task<std::int32_t> Disconnect() = 0;
    [[nodiscard]] virtual plat::Task<std::int32_t> ForceDisconnect() = 0;

    // The script's event registrations.
    plat::EventToken add_ConnectionStateChanged(std::function<void(common::ProfileConnState)> handler) {
        return ConnectionStateChanged().Add(std::move(handler));
    }
    void remove_ConnectionStateChanged(plat::EventToken token) { ConnectionStateChanged().Remove(token); }
};

}  // namespace LinkdeckBtPwa
