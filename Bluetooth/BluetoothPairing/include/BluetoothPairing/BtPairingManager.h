#pragma once

// The one object through which the web application pairs the user's phone: a session of one
// Bluetooth type with its device watcher, waiting for a named candidate, pairing it through an
// activator with its PIN prompts, waiting for its services, and optionally pairing the same
// phone's counterpart on the other transport.
//
// Threads and locking: the session start, the locked part of the stop and the whole of a
// pairing (its SDP and dual waits included) run under the manager's AsyncLock, in order. A stop
// first interrupts a pairing without the lock (its SDP wait, its dual wait and its activator),
// then takes it. RefreshDevices, GetDevices, WaitForDevice and AcceptPairing take no lock; the
// session's collaborators are read and swapped under a small mutex, so they may come from any
// thread. DevicesChanged and SearchCompleted are raised on the watcher's thread,
// DevicePairingRequested on the activator's, DevicePaired on the Bluetooth dispatcher.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "BluetoothPairing/DevicePairingProviders.h"
#include "BluetoothPairing/DualPairingDeviceProvider.h"
#include "BluetoothPairing/PairingActivators.h"
#include "BluetoothPairing/PairingDeviceLocator.h"
#include "BluetoothPairing/PairingDevicePredicateProvider.h"
#include "BluetoothPairing/PairingDeviceWatcher.h"
#include "Common/Factory/IClassFactory.h"
#include "Common/Tasks/AsyncLock.h"
#include "plat/Cancellation.h"
#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/Task.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::Pairing {

class IPairingAnalyticsReporter {
public:
    virtual ~IPairingAnalyticsReporter() = default;
    virtual void ReportPairingSucceeded(BluetoothType pairingSessionType) = 0;
    virtual void ReportPairingNotAttempted(BluetoothType pairingSessionType) = 0;
    virtual void ReportPairingFailed(BluetoothType pairingSessionType,
                                     plat::devices::DevicePairingResultStatus error) = 0;
};

class DummyPairingAnalyticsReporter final : public IPairingAnalyticsReporter {
public:
    void ReportPairingSucceeded(BluetoothType) override {}
    void ReportPairingNotAttempted(BluetoothType) override {}
    void ReportPairingFailed(BluetoothType, plat::devices::DevicePairingResultStatus) override {}
};

class IBtPairingManager {
public:
    virtual ~IBtPairingManager() = default;

    [[nodiscard]] virtual plat::Event<>& DevicesChanged() = 0;
    [[nodiscard]] virtual plat::Event<>& SearchCompleted() = 0;
    // (pin, the prompt's DevicePairingKinds value).
    [[nodiscard]] virtual plat::Event<const std::string&, int>& DevicePairingRequested() = 0;
    [[nodiscard]] virtual plat::Event<const std::shared_ptr<PairingDeviceInfo>&>& DevicePaired() = 0;
    // The type of the counterpart that was looked for.
    [[nodiscard]] virtual plat::Event<BluetoothType>& DualPairingNotFound() = 0;

    // Stops an open session first.
    [[nodiscard]] virtual plat::Task<void> StartPairingSession(BluetoothType pairingSessionType) = 0;
    // Safe without a session.
    [[nodiscard]] virtual plat::Task<void> StopPairingSession() = 0;
    // BtPairingException(PairingSessionNotStarted) without a session. Ends a pending
    // WaitForDevice.
    virtual void RefreshDevices() = 0;
    // The single candidate that passes `predicate` within `timeout`; fails with
    // BtPairingException(PairingDeviceNotFound) when there is none.
    [[nodiscard]] virtual plat::Task<std::shared_ptr<PairingDeviceInfo>> WaitForDevice(
        PairingDevicePredicate predicate, plat::Duration timeout) = 0;
    [[nodiscard]] virtual PairingDeviceList GetDevices() = 0;
    [[nodiscard]] virtual plat::Task<void> PairWithDevice(
        std::shared_ptr<PairingDeviceInfo> deviceInfo, plat::devices::DevicePairingKinds pairingKinds,
        bool dualPairing) = 0;
    [[nodiscard]] virtual plat::Task<void> PairWithAnyDevice(
        PairingDeviceList deviceInfos, plat::devices::DevicePairingKinds pairingKinds,
        bool dualPairing) = 0;
    // Null accepts without a PIN; nothing without a pairing in progress.
    virtual void AcceptPairing(std::optional<std::string> pin) = 0;
};

class BtPairingManager final : public IBtPairingManager,
                               public std::enable_shared_from_this<BtPairingManager> {
public:
    static constexpr std::chrono::seconds DUAL_PAIRING_TIMEOUT{30};
    static constexpr const char* DEVICE_PAIRING_PROVIDER_NAME = "IDevicePairingProvider";

    BtPairingManager(std::shared_ptr<Factory::IClassFactory> classFactory,
                     std::shared_ptr<IPairingDeviceLocator> pairingDeviceLocator,
                     std::shared_ptr<IPairingDevicePredicateProvider> pairingDevicePredicateProvider,
                     std::shared_ptr<IDualPairingDeviceProvider> dualPairingDeviceProvider,
                     std::shared_ptr<IPairingAnalyticsReporter> pairingAnalyticsReporter);
    [[nodiscard]] static std::shared_ptr<BtPairingManager> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Event<>& DevicesChanged() override { return _devicesChanged; }
    [[nodiscard]] plat::Event<>& SearchCompleted() override { return _searchCompleted; }
    [[nodiscard]] plat::Event<const std::string&, int>& DevicePairingRequested() override {
        return _devicePairingRequested;
    }
    [[nodiscard]] plat::Event<const std::shared_ptr<PairingDeviceInfo>&>& DevicePaired() override {
        return _devicePaired;
    }
    [[nodiscard]] plat::Event<BluetoothType>& DualPairingNotFound() override {
        return _dualPairingNotFound;
    }

    [[nodiscard]] plat::Task<void> StartPairingSession(BluetoothType pairingSessionType) override;
    [[nodiscard]] plat::Task<void> StopPairingSession() override;
    void RefreshDevices() override;
    [[nodiscard]] plat::Task<std::shared_ptr<PairingDeviceInfo>> WaitForDevice(
        PairingDevicePredicate predicate, plat::Duration timeout) override;
    [[nodiscard]] PairingDeviceList GetDevices() override;
    [[nodiscard]] plat::Task<void> PairWithDevice(std::shared_ptr<PairingDeviceInfo> deviceInfo,
                                                  plat::devices::DevicePairingKinds pairingKinds,
                                                  bool dualPairing) override;
    [[nodiscard]] plat::Task<void> PairWithAnyDevice(PairingDeviceList deviceInfos,
                                                     plat::devices::DevicePairingKinds pairingKinds,
                                                     bool dualPairing) override;
    void AcceptPairing(std::optional<std::string> pin) override;

private:
    // A cancellation source that one wait at a time owns; swapped under its own mutex and
    // cancelled outside it.
    class CancellationSlot {
    public:
        // Installs a new source and returns it; the one it replaces is dropped.
        [[nodiscard]] plat::CancellationTokenSource Renew();
        // Cancels and clears the current source, if any.
        void CancelAndClear();

    private:
        std::mutex _mutex;
        std::optional<plat::CancellationTokenSource> _source;
    };

    struct Session {
        std::shared_ptr<IPairingDeviceWatcher> watcher;
        std::shared_ptr<IDevicePairingProvider> provider;
        plat::EventToken devicesChangedToken{};
        plat::EventToken searchCompletedToken{};
    };
    struct ObtainedPairing {
        std::shared_ptr<PairingDeviceInfo> device;
        std::shared_ptr<IDevicePairingWrapper> wrapper;
    };

    [[nodiscard]] plat::Task<void> StartSessionLocked(BluetoothType type);
    [[nodiscard]] plat::Task<void> StopSessionLocked();
    [[nodiscard]] plat::Task<void> StopWatching(std::shared_ptr<IPairingDeviceWatcher> watcher);
    [[nodiscard]] plat::Task<void> PairLocked(PairingDeviceList deviceInfos,
                                              plat::devices::DevicePairingKinds pairingKinds,
                                              bool dualPairing);
    [[nodiscard]] plat::Task<void> PairObtained(std::shared_ptr<PairingDeviceInfo> device,
                                                std::shared_ptr<IDevicePairingWrapper> wrapper,
                                                plat::devices::DevicePairingKinds pairingKinds,
                                                bool dualPairing);
    [[nodiscard]] plat::Task<void> PairCounterpart(std::shared_ptr<PairingDeviceInfo> device,
                                                   DualPairingReferencePoint referencePoint);
    [[nodiscard]] plat::Task<ObtainedPairing> GetAnyDevicePairing(
        PairingDeviceList deviceInfos, std::shared_ptr<IDevicePairingProvider> provider);
    [[nodiscard]] plat::Task<void> WaitForSdpIfApplicable(std::shared_ptr<PairingDeviceInfo> info);
    [[nodiscard]] plat::Task<void> RaiseDevicePaired(std::shared_ptr<PairingDeviceInfo> device);
    static plat::FireAndForget RestartSearch(std::shared_ptr<IPairingDeviceWatcher> watcher);
    [[nodiscard]] std::shared_ptr<IPairingDeviceWatcher> CurrentWatcher() const;
    [[nodiscard]] std::shared_ptr<IPairingDeviceWatcher> RequireSession() const;

    const std::shared_ptr<Factory::IClassFactory> _classFactory;
    const std::shared_ptr<IPairingDeviceLocator> _pairingDeviceLocator;
    const std::shared_ptr<IPairingDevicePredicateProvider> _pairingDevicePredicateProvider;
    const std::shared_ptr<IPairingAnalyticsReporter> _pairingAnalyticsReporter;
    const std::shared_ptr<IDualPairingDeviceProvider> _dualPairingDeviceProvider;

    mutable std::mutex _stateMutex;
    Session _session;                                     // guarded by _stateMutex
    std::shared_ptr<IPairingActivator> _pairingActivator;  // guarded by _stateMutex
    BluetoothType _pairingSessionType = BluetoothType::CLASSIC;  // guarded by _stateMutex
    bool _pairingAttempted = false;                        // guarded by _stateMutex

    Tasks::AsyncLock _lock;
    CancellationSlot _findDeviceCancellationToken;
    CancellationSlot _waitForSdpCancellationToken;
    CancellationSlot _dualPairingCancellationToken;

    plat::Event<> _devicesChanged;
    plat::Event<> _searchCompleted;
    plat::Event<const std::string&, int> _devicePairingRequested;
    plat::Event<const std::shared_ptr<PairingDeviceInfo>&> _devicePaired;
    plat::Event<BluetoothType> _dualPairingNotFound;
};

}  // namespace Brindlewave::Bluetooth::Pairing
