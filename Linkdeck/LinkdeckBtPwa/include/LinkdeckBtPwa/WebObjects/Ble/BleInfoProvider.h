#pragma once

// Answers script's questions about the LE pairing with the phone and the PC's LE faults, and
// tells script (argument-less) when the LE pairing changed.
//
// Threads: the queries read the LE client's atomic flags on the caller's thread; the pairing
// state's signal arrives on its thread and the script event is raised on the main dispatcher,
// gated by IsInvocable. The handler holds the object weakly.

#include <memory>

#include "BleClient/BleHealthMonitor.h"
#include "BleClient/BlePairingState.h"
#include "Common/CommonComponent/ISubscribable.h"
#include "Common/Factory/IClassFactory.h"
#include "plat/Event.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects::Ble {

class BleInfoProvider final : public CommonComponent::Subscribable,
                              public std::enable_shared_from_this<BleInfoProvider> {
public:
    BleInfoProvider();
    [[nodiscard]] static std::shared_ptr<BleInfoProvider> Create();
    [[nodiscard]] static std::shared_ptr<BleInfoProvider> Create(plat::ioc::Resolver& resolver);

    void Init(const std::shared_ptr<Brindlewave::Factory::IClassFactory>& classFactory);

    // Each throws plat::NullReferenceException before Init.
    [[nodiscard]] bool IsPcPaired() const;
    [[nodiscard]] bool IsPairedFromPcOnly() const;
    [[nodiscard]] bool WasPhoneUnpaired() const;
    [[nodiscard]] bool WasPcUnpairedSinceBoot() const;
    [[nodiscard]] bool IsWindowsDisconnectionBug() const;
    [[nodiscard]] bool IsPcBleStuck() const;
    [[nodiscard]] bool IsPcBleRpcDown() const;

    // Stops the event; the queries keep answering.
    void Dispose();

    [[nodiscard]] plat::Event<>& PairingStateChanged() { return _pairingStateChanged; }
    plat::EventToken add_PairingStateChanged(std::function<void()> handler) {
        return _pairingStateChanged.Add(std::move(handler));
    }
    void remove_PairingStateChanged(plat::EventToken token) { _pairingStateChanged.Remove(token); }

private:
    using PairingState = Brindlewave::Bluetooth::BleClient::IBlePairingState;
    using HealthMonitor = Brindlewave::Bluetooth::BleClient::IBleHealthMonitor;

    [[nodiscard]] const PairingState& Pairing() const;
    [[nodiscard]] const HealthMonitor& Health() const;

    plat::Event<> _pairingStateChanged;
    std::shared_ptr<PairingState> _blePairingState;
    std::shared_ptr<HealthMonitor> _bleHealthMonitor;
    plat::EventToken _pairingToken{};
};

}  // namespace LinkdeckBtPwa::WebObjects::Ble
