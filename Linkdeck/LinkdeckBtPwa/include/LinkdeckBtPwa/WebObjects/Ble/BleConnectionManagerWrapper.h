#pragma once

// Lets script start and stop the LE client's connection to the phone, by LE id or by name,
// and reports each state of the connection loop: the raw state first, then, for a settled
// state, Connected or Disconnected, both in one turn of the main dispatcher.
//
// Threads: every manager call runs on the Bluetooth thread; updates arrive on the manager's
// thread and are posted, in order, to the main dispatcher, gated by IsInvocable. The
// manager's handler holds the object weakly.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BleClient/BleConnectionManager.h"
#include "Common/CommonComponent/ISubscribable.h"
#include "Common/Factory/IClassFactory.h"
#include "LinkdeckBtPwa/IConnectableService.h"
#include "plat/IDisposable.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects::Ble {

class BleConnectionManagerWrapper final
    : public IConnectableService,
      public CommonComponent::Subscribable,
      public plat::IDisposable,
      public std::enable_shared_from_this<BleConnectionManagerWrapper> {
public:
    BleConnectionManagerWrapper();
    [[nodiscard]] static std::shared_ptr<BleConnectionManagerWrapper> Create();
    [[nodiscard]] static std::shared_ptr<BleConnectionManagerWrapper> Create(
        plat::ioc::Resolver& resolver);

    void Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);

    [[nodiscard]] plat::Event<common::ProfileConnState>& ConnectionStateChanged() override {
        return _connectionStateChanged;
    }
    [[nodiscard]] plat::Event<std::int32_t>& BleConnectionStateChanged() {
        return _bleConnectionStateChanged;
    }
    plat::EventToken add_BleConnectionStateChanged(std::function<void(std::int32_t)> handler) {
        return _bleConnectionStateChanged.Add(std::move(handler));
    }
    void remove_BleConnectionStateChanged(plat::EventToken token) {
        _bleConnectionStateChanged.Remove(token);
    }

    // Resets the LE pairing state, whatever the flag; 0.
    [[nodiscard]] plat::Task<std::int32_t> SetOs(bool isIos) override;
    // 0 when the loop started or already runs, else the BleError value of the refusal.
    [[nodiscard]] plat::Task<std::int32_t> Connect(std::string btPeerId) override;
    [[nodiscard]] plat::Task<std::int32_t> connectByName(std::optional<std::string> name);
    [[nodiscard]] plat::Task<std::int32_t> Disconnect() override;
    [[nodiscard]] plat::Task<std::int32_t> ForceDisconnect() override;
    // Queued on the Bluetooth thread; a failure is logged, never reported.
    void RefreshPeripheralServices();
    void Dispose() override;

private:
    using Manager = Brindlewave::Bluetooth::BleClient::IBleConnectionManager;
    using State = Brindlewave::Bluetooth::BleClient::BleConnectionState;

    [[nodiscard]] plat::Task<std::int32_t> ConnectDevice(
        Brindlewave::Bluetooth::BleClient::BleDeviceInfo deviceInfo);
    [[nodiscard]] std::shared_ptr<Manager> RequireManager() const;
    void RaiseStates(State state);

    std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;
    std::shared_ptr<Manager> _connectionManager;
    plat::EventToken _stateToken{};
    plat::Event<common::ProfileConnState> _connectionStateChanged;
    plat::Event<std::int32_t> _bleConnectionStateChanged;
};

}  // namespace LinkdeckBtPwa::WebObjects::Ble
