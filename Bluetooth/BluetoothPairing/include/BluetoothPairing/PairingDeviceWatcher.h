#pragma once

// Lists the phones that may be paired: a platform device watcher over association endpoints of
// one kind, a short signal history per endpoint, and the published candidates (every paired
// device, and every unpaired one whose signal is live: non-zero and still changing). After each
// completed pass it starts a fresh watcher when the configuration asks for it.
//
// Threads: the device list, the histories and the current watcher live on the Bluetooth
// dispatcher. The platform's events only post there; StartSearch and StopSearch run their work
// there too (inline when already on it) and return that work's task, so they never overlap
// with posted events. DevicesChanged and SearchCompleted are raised there. GetDevices may be
// called from any thread: the published list is replaced whole, never edited.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BluetoothPairing/PairingTypes.h"
#include "plat/AtomicSharedPtr.h"
#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/devices/DeviceWatcher.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::Pairing {

using PairingDeviceList = std::vector<std::shared_ptr<PairingDeviceInfo>>;

class IPairingDeviceWatcher {
public:
    virtual ~IPairingDeviceWatcher() = default;
    // Raised when a platform watcher reports that it stopped.
    [[nodiscard]] virtual plat::Event<>& SearchCompleted() = 0;
    // Raised after every publish of the candidate list.
    [[nodiscard]] virtual plat::Event<>& DevicesChanged() = 0;
    // A snapshot of the published list.
    [[nodiscard]] virtual PairingDeviceList GetDevices() = 0;
    // Forgets the signal histories and starts a watcher. A watcher the platform refuses fails
    // the task.
    [[nodiscard]] virtual plat::Task<void> StartSearch() = 0;
    // Stops the current search; nothing when none runs.
    [[nodiscard]] virtual plat::Task<void> StopSearch() = 0;
};

class PairingDeviceWatcher final : public IPairingDeviceWatcher,
                                   public std::enable_shared_from_this<PairingDeviceWatcher> {
public:
    static constexpr std::size_t SIGNAL_HISTORY_LENGTH = 3;

    PairingDeviceWatcher(std::shared_ptr<IPairingInfoProvider> pairingInfoProvider,
                         std::shared_ptr<IAuxiliaryScanner> auxiliaryScanner,
                         std::shared_ptr<BtPairingConfig> config);
    // The information provider is the "pairingInfoProvider" dependency, the scanner the
    // "auxiliaryScanner" one.
    [[nodiscard]] static std::shared_ptr<PairingDeviceWatcher> Create(
        plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Event<>& SearchCompleted() override { return _searchCompleted; }
    [[nodiscard]] plat::Event<>& DevicesChanged() override { return _devicesChanged; }
    [[nodiscard]] PairingDeviceList GetDevices() override;
    [[nodiscard]] plat::Task<void> StartSearch() override;
    [[nodiscard]] plat::Task<void> StopSearch() override;

private:
    // The rest runs on the Bluetooth dispatcher.
    void StartWatcher();
    void StopWatcher();
    void Subscribe(const std::shared_ptr<plat::devices::IDeviceWatcher>& watcher);
    void OnAdded(const plat::devices::DeviceInformation& device);
    void OnUpdated(const plat::devices::DeviceInformationUpdate& update);
    void OnRemoved(const plat::devices::DeviceInformationUpdate& update);
    void OnEnumerationCompleted();
    void OnStopped(const plat::devices::IDeviceWatcher* watcher);
    void UpdateSignalHistory(const plat::devices::DeviceInformation& device);
    [[nodiscard]] bool HasSignalChanged(const std::string& id) const;
    void Publish();

    std::vector<plat::devices::DeviceInformation> _devices;
    plat::AtomicSharedPtr<const PairingDeviceList> _pairingInfos;
    std::map<std::string, std::vector<int>> _signalHistories;
    const std::shared_ptr<IPairingInfoProvider> _pairingInfoProvider;
    const std::shared_ptr<IAuxiliaryScanner> _auxiliaryScanner;
    const std::shared_ptr<BtPairingConfig> _config;
    std::shared_ptr<plat::devices::IDeviceWatcher> _deviceWatcher;
    // Stopped watchers whose own Stopped report is still to come; the platform forgets a
    // watcher nobody holds, so they are kept until it arrives.
    std::vector<std::shared_ptr<plat::devices::IDeviceWatcher>> _stoppingWatchers;
    plat::EventToken _handlerAdded{};
    plat::EventToken _handlerUpdated{};
    plat::EventToken _handlerRemoved{};
    plat::EventToken _handlerEnumCompleted{};
    plat::EventToken _handlerStopped{};
    plat::Event<> _searchCompleted;
    plat::Event<> _devicesChanged;
};

}  // namespace Brindlewave::Bluetooth::Pairing
