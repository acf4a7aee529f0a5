#pragma once

// The pairing manager as script reaches it: opens and ends pairing sessions, waits for the
// phone, pairs with the first of a list of devices (optionally with its counterpart on the
// other transport), answers the PIN prompt, finds the LE counterpart of a classic device and
// unpairs. The pairing logic is the manager's; this object converts values, runs the manager's
// work on the Bluetooth thread and turns its pairing errors into integer results.
//
// Results of the int operations: 0 on success, else the BtPairingError value; any other
// failure fails the operation. After Dispose every call that needs the manager fails with
// plat::NullReferenceException (thrown by the synchronous calls, carried by the operations).
//
// Threads: session, wait, pair, unpair and match work runs on the Bluetooth thread;
// GetDevices, RefreshDevices and AcceptPairing run on the caller's thread. The manager's events
// arrive on its threads and are raised to script on the main dispatcher, gated by IsInvocable.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "BluetoothPairing/BtPairingManager.h"
#include "BluetoothPairing/DualPairingDeviceProvider.h"
#include "Common/CommonComponent/ISubscribable.h"
#include "Common/Factory/IClassFactory.h"
#include "LinkdeckBtPwa/common/ClassFactoryArgument.h"
#include "LinkdeckBtPwa/WebObjects/Pairing/Model/PairingDeviceInfoUwp.h"
#include "plat/Event.h"
#include "plat/IDisposable.h"
#include "plat/Task.h"
#include "plat/devices/DevicePairing.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects::Pairing {

class BtPairingManagerWrapper final : public CommonComponent::Subscribable,
                                      public plat::IDisposable,
                                      public std::enable_shared_from_this<BtPairingManagerWrapper> {
public:
    using DeviceUwp = std::shared_ptr<Model::PairingDeviceInfoUwp>;
    using UnpairingStatus = plat::devices::DeviceUnpairingResultStatus;

    BtPairingManagerWrapper() = default;
    [[nodiscard]] static std::shared_ptr<BtPairingManagerWrapper> Create();
    [[nodiscard]] static std::shared_ptr<BtPairingManagerWrapper> Create(plat::ioc::Resolver& resolver);

    // Resolves the manager and subscribes to its events, then resolves the dual provider.
    void Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);
    // Script's form: `classFactory` must carry the class factory (see ClassFactoryArgument).
    void Init(const plat::jsengine::ScriptAny& classFactory) {
        Init(common::ClassFactoryArgument::From(classFactory));
    }

    // 0 classic, 1 LE.
    [[nodiscard]] plat::Task<std::int32_t> StartPairingSession(std::int32_t sessionType);
    [[nodiscard]] plat::Task<std::int32_t> StopPairingSession();
    void RefreshDevices();
    [[nodiscard]] std::vector<DeviceUwp> GetDevices();
    // The name must match exactly (ordinal, case-sensitive).
    [[nodiscard]] plat::Task<std::int32_t> WaitForDevice(std::string name, std::int32_t waitMillis);
    // Throws plat::FormatException from the call itself for a malformed uuid.
    [[nodiscard]] plat::Task<std::int32_t> WaitForDeviceWithUuid(std::string uuid,
                                                                 std::int32_t waitMillis);
    // The devices go to the manager with their service lists emptied.
    [[nodiscard]] plat::Task<std::int32_t> PairWithAnyDevice(std::vector<DeviceUwp> devicesUwp,
                                                             bool dualPairing);
    void AcceptPairing(std::string pin);
    // The matching device's id, or "" when nothing matches.
    [[nodiscard]] plat::Task<std::string> FindMatchingDualModeDeviceId(std::string id,
                                                                       std::string name,
                                                                       std::int32_t type);
    [[nodiscard]] plat::Task<std::int32_t> UnpairDevice(std::string btId, std::string bleId,
                                                        std::string name);

    // Either side Unpaired: 0; both AlreadyUnpaired: UnpairingDeviceNoFound; else UnpairingFailed.
    [[nodiscard]] static std::int32_t UnpairingResult(std::pair<UnpairingStatus, UnpairingStatus> sides);

    [[nodiscard]] plat::Event<>& DevicesChanged() noexcept { return _devicesChangedEvent; }
    [[nodiscard]] plat::Event<>& SearchCompleted() noexcept { return _searchCompletedEvent; }
    [[nodiscard]] plat::Event<std::string, std::int32_t>& DevicePairingRequested() noexcept {
        return _devicePairingRequestedEvent;
    }
    [[nodiscard]] plat::Event<DeviceUwp>& DevicePaired() noexcept { return _devicePairedEvent; }
    [[nodiscard]] plat::Event<std::int32_t>& DualPairingNotFound() noexcept {
        return _dualPairingNotFoundEvent;
    }

    // The script's event registrations.
    plat::EventToken add_DevicesChanged(std::function<void()> h) { return _devicesChangedEvent.Add(std::move(h)); }
    void remove_DevicesChanged(plat::EventToken t) { _devicesChangedEvent.Remove(t); }
    plat::EventToken add_SearchCompleted(std::function<void()> h) { return _searchCompletedEvent.Add(std::move(h)); }
    void remove_SearchCompleted(plat::EventToken t) { _searchCompletedEvent.Remove(t); }
    plat::EventToken add_DevicePairingRequested(std::function<void(std::string, std::int32_t)> h) {
        return _devicePairingRequestedEvent.Add(std::move(h));
    }
    void remove_DevicePairingRequested(plat::EventToken t) { _devicePairingRequestedEvent.Remove(t); }
    plat::EventToken add_DevicePaired(std::function<void(DeviceUwp)> h) { return _devicePairedEvent.Add(std::move(h)); }
    void remove_DevicePaired(plat::EventToken t) { _devicePairedEvent.Remove(t); }
    plat::EventToken add_DualPairingNotFound(std::function<void(std::int32_t)> h) {
        return _dualPairingNotFoundEvent.Add(std::move(h));
    }
    void remove_DualPairingNotFound(plat::EventToken t) { _dualPairingNotFoundEvent.Remove(t); }

    void Dispose() override;

private:
    using Manager = Brindlewave::Bluetooth::Pairing::IBtPairingManager;
    using DualProvider = Brindlewave::Bluetooth::Pairing::IDualPairingDeviceProvider;
    using Factory = Brindlewave::Factory::IClassFactory;

    struct Subscriptions {
        plat::EventToken devicesChanged{};
        plat::EventToken searchCompleted{};
        plat::EventToken devicePairingRequested{};
        plat::EventToken devicePaired{};
        plat::EventToken dualPairingNotFound{};
    };

    [[nodiscard]] std::shared_ptr<Factory> RequireFactory() const;
    [[nodiscard]] std::shared_ptr<Manager> RequireManager() const;
    [[nodiscard]] std::shared_ptr<DualProvider> RequireDualProvider() const;
    [[nodiscard]] plat::Task<std::int32_t> WaitWithPredicate(
        Brindlewave::Bluetooth::Pairing::PairingDevicePredicate predicate, std::int32_t waitMillis);

    // Posts `raise` to the main dispatcher, where it runs only while this object lives and
    // accepts invocations.
    void RaiseOnMainThread(std::function<void(BtPairingManagerWrapper&)> raise);
    void OnDevicesChanged();
    void OnSearchCompleted();
    void OnDevicePairingRequested(const std::string& pin, int kind);
    void OnDevicePaired(const std::shared_ptr<Brindlewave::Bluetooth::Pairing::PairingDeviceInfo>& info);
    void OnDualPairingNotFound(Brindlewave::Bluetooth::Pairing::BluetoothType type);

    mutable std::mutex _mutex;
    std::shared_ptr<Factory> _classFactory;                // guarded by _mutex
    std::shared_ptr<Manager> _pairingManager;              // guarded by _mutex
    std::shared_ptr<DualProvider> _dualPairingDeviceProvider;  // guarded by _mutex
    Subscriptions _subscriptions;                          // guarded by _mutex

    plat::Event<> _devicesChangedEvent;
    plat::Event<> _searchCompletedEvent;
    plat::Event<std::string, std::int32_t> _devicePairingRequestedEvent;
    plat::Event<DeviceUwp> _devicePairedEvent;
    plat::Event<std::int32_t> _dualPairingNotFoundEvent;
};

}  // namespace LinkdeckBtPwa::WebObjects::Pairing
