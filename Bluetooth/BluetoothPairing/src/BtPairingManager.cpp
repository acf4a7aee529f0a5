#include "BluetoothPairing/BtPairingManager.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "BluetoothUtils/Sdp/ISdpAwaiter.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "PairingRace.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::Pairing {

using plat::devices::DevicePairingKinds;
using plat::devices::DevicePairingResultStatus;
using Threading::BtThreading;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

[[nodiscard]] std::string TypeName(BluetoothType type) {
    return type == BluetoothType::LE ? "LE" : "CLASSIC";
}

[[nodiscard]] std::string StatusName(DevicePairingResultStatus status) {
    static constexpr std::array<const char*, 20> kNames{
        "Paired",
        "NotReadyToPair",
        "NotPaired",
        "AlreadyPaired",
        "ConnectionRejected",
        "TooManyConnections",
        "HardwareFailure",
        "AuthenticationTimeout",
        "AuthenticationNotAllowed",
        "AuthenticationFailure",
        "NoSupportedProfiles",
        "ProtectionLevelCouldNotBeMet",
        "AccessDenied",
        "InvalidCeremonyData",
        "PairingCanceled",
        "OperationAlreadyInProgress",
        "RequiredHandlerNotRegistered",
        "RejectedByHandler",
        "RemoteDeviceHasAssociation",
        "Failed",
    };
    const auto value = static_cast<std::size_t>(status);
    return value < kNames.size() ? kNames[value] : std::to_string(value);
}

[[nodiscard]] BtPairingException SessionNotStarted() {
    return BtPairingException(BtPairingError::PairingSessionNotStarted);
}

}  // namespace

plat::CancellationTokenSource BtPairingManager::CancellationSlot::Renew() {
    plat::CancellationTokenSource fresh;
    std::lock_guard lock(_mutex);
    _source = fresh;
    return fresh;
}

void BtPairingManager::CancellationSlot::CancelAndClear() {
    std::optional<plat::CancellationTokenSource> current;
    {
        std::lock_guard lock(_mutex);
        current = std::exchange(_source, std::nullopt);
    }
    if (current) {
        current->Cancel();
    }
}

BtPairingManager::BtPairingManager(
    std::shared_ptr<Factory::IClassFactory> classFactory,
    std::shared_ptr<IPairingDeviceLocator> pairingDeviceLocator,
    std::shared_ptr<IPairingDevicePredicateProvider> pairingDevicePredicateProvider,
    std::shared_ptr<IDualPairingDeviceProvider> dualPairingDeviceProvider,
    std::shared_ptr<IPairingAnalyticsReporter> pairingAnalyticsReporter)
    : _classFactory(std::move(classFactory)),
      _pairingDeviceLocator(std::move(pairingDeviceLocator)),
      _pairingDevicePredicateProvider(std::move(pairingDevicePredicateProvider)),
      _pairingAnalyticsReporter(std::move(pairingAnalyticsReporter)),
      _dualPairingDeviceProvider(std::move(dualPairingDeviceProvider)) {}

std::shared_ptr<BtPairingManager> BtPairingManager::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<BtPairingManager>(
        resolver.Component<Factory::IClassFactory>("classFactory"),
        resolver.Component<IPairingDeviceLocator>("pairingDeviceLocator"),
        resolver.Component<IPairingDevicePredicateProvider>("pairingDevicePredicateProvider"),
        resolver.Component<IDualPairingDeviceProvider>("dualPairingDeviceProvider"),
        resolver.Component<IPairingAnalyticsReporter>("pairingAnalyticsReporter"));
}

std::shared_ptr<IPairingDeviceWatcher> BtPairingManager::CurrentWatcher() const {
    std::lock_guard lock(_stateMutex);
    return _session.watcher;
}

std::shared_ptr<IPairingDeviceWatcher> BtPairingManager::RequireSession() const {
    auto watcher = CurrentWatcher();
    if (!watcher) {
        throw SessionNotStarted();
    }
    return watcher;
}

plat::Task<void> BtPairingManager::StartPairingSession(BluetoothType pairingSessionType) {
    Logger::Log("type=" + TypeName(pairingSessionType), "StartPairingSession");
    // A second start would otherwise leave the first watcher scanning and raising our events.
    if (CurrentWatcher()) {
        co_await StopPairingSession();
    }
    auto start = [self = shared_from_this(), pairingSessionType]() {
        return self->StartSessionLocked(pairingSessionType);
    };
    co_await _lock.InvokeTaskLocked(std::move(start), "StartPairingSession");
}

plat::Task<void> BtPairingManager::StartSessionLocked(BluetoothType type) {
    const auto name = TypeName(type);
    Session session;
    session.watcher = _classFactory->Resolve<IPairingDeviceWatcher>(name);
    const std::weak_ptr<BtPairingManager> weak = weak_from_this();
    session.devicesChangedToken = session.watcher->DevicesChanged().Add([weak] {
        if (const auto self = weak.lock()) {
            Logger::LogFunction("OnDevicesChanged");
            self->_devicesChanged.Raise();
        }
    });
    session.searchCompletedToken = session.watcher->SearchCompleted().Add([weak] {
        if (const auto self = weak.lock()) {
            Logger::LogFunction("OnSearchCompleted");
            self->_searchCompleted.Raise();
        }
    });
    session.provider =
        _classFactory->Resolve<IDevicePairingProvider>(std::string(DEVICE_PAIRING_PROVIDER_NAME) + name);
    const auto watcher = session.watcher;
    {
        std::lock_guard lock(_stateMutex);
        _pairingSessionType = type;
        _pairingAttempted = false;
        _session = std::move(session);
    }
    co_await watcher->StartSearch();
}

plat::Task<void> BtPairingManager::StopPairingSession() {
    _waitForSdpCancellationToken.CancelAndClear();
    _dualPairingCancellationToken.CancelAndClear();
    std::shared_ptr<IPairingActivator> activator;
    {
        std::lock_guard lock(_stateMutex);
        activator = _pairingActivator;
    }
    if (activator) {
        Logger::Log("Pairing aborted", "StopPairingSession");
        activator->CancelPairing();
    }
    auto stop = [self = shared_from_this()]() { return self->StopSessionLocked(); };
    co_await _lock.InvokeTaskLocked(std::move(stop), "StopPairingSession");
}

plat::Task<void> BtPairingManager::StopSessionLocked() {
    Session session;
    bool attempted = false;
    BluetoothType type = BluetoothType::CLASSIC;
    {
        std::lock_guard lock(_stateMutex);
        session = _session;
        attempted = _pairingAttempted;
        type = _pairingSessionType;
    }
    if (session.watcher) {
        if (!attempted) {
            _pairingAnalyticsReporter->ReportPairingNotAttempted(type);
        }
        co_await StopWatching(session.watcher);
        session.watcher->DevicesChanged().Remove(session.devicesChangedToken);
        session.watcher->SearchCompleted().Remove(session.searchCompletedToken);
        _classFactory->Release(session.watcher);
    }
    std::lock_guard lock(_stateMutex);
    _session = Session{};
}

plat::Task<void> BtPairingManager::StopWatching(std::shared_ptr<IPairingDeviceWatcher> watcher) {
    Logger::LogFunction("StopWatching");
    _findDeviceCancellationToken.CancelAndClear();
    if (watcher) {
        co_await watcher->StopSearch();
    }
}

void BtPairingManager::RefreshDevices() {
    Logger::LogFunction("RefreshDevices");
    auto watcher = RequireSession();
    _findDeviceCancellationToken.CancelAndClear();
    RestartSearch(std::move(watcher));
}

plat::FireAndForget BtPairingManager::RestartSearch(std::shared_ptr<IPairingDeviceWatcher> watcher) {
    try {
        co_await watcher->StopSearch();
        co_await watcher->StartSearch();
    } catch (...) {
        Logger::Log(level_enum::err,
                    "Failed refreshing devices: " +
                        Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "RefreshDevices");
    }
}

PairingDeviceList BtPairingManager::GetDevices() {
    return RequireSession()->GetDevices();
}

plat::Task<std::shared_ptr<PairingDeviceInfo>> BtPairingManager::WaitForDevice(
    PairingDevicePredicate predicate, plat::Duration timeout) {
    const auto watcher = RequireSession();
    auto source = _findDeviceCancellationToken.Renew();
    source.CancelAfter(timeout);
    auto found =
        co_await _pairingDeviceLocator->WaitForDevice(watcher, std::move(predicate), source.Token());
    // The locator yields none for a time-out, a refresh and an ambiguous match alike; none of
    // them is a device found.
    if (!found) {
        throw BtPairingException(BtPairingError::PairingDeviceNotFound);
    }
    co_return found;
}

plat::Task<void> BtPairingManager::PairWithDevice(std::shared_ptr<PairingDeviceInfo> deviceInfo,
                                                  DevicePairingKinds pairingKinds, bool dualPairing) {
    return PairWithAnyDevice(PairingDeviceList{std::move(deviceInfo)}, pairingKinds, dualPairing);
}

plat::Task<void> BtPairingManager::PairWithAnyDevice(PairingDeviceList deviceInfos,
                                                     DevicePairingKinds pairingKinds,
                                                     bool dualPairing) {
    std::string listed;
    for (const auto& device : deviceInfos) {
        listed += (listed.empty() ? "" : ",") + device->ToString();
    }
    Logger::LogPrivate("devices=" + listed, "PairWithAnyDevice");
    // Held for the whole pairing. A cancelled pairing is passed on as such: reporting it as
    // completed would tell the caller that the phone paired.
    const auto releaser = co_await _lock.LockAsync("PairWithAnyDevice");
    co_await PairLocked(std::move(deviceInfos), pairingKinds, dualPairing);
}

plat::Task<void> BtPairingManager::PairLocked(PairingDeviceList deviceInfos,
                                              DevicePairingKinds pairingKinds, bool dualPairing) {
    std::shared_ptr<IDevicePairingProvider> provider;
    {
        std::lock_guard lock(_stateMutex);
        if (_session.watcher) {
            _pairingAttempted = true;
            provider = _session.provider;
        }
    }
    if (!provider) {
        Logger::Log("session already stopped before starting pair", "PairWithAnyDevice");
        throw SessionNotStarted();
    }
    const auto obtained = co_await GetAnyDevicePairing(std::move(deviceInfos), std::move(provider));
    std::exception_ptr failure;
    try {
        co_await PairObtained(obtained.device, obtained.wrapper, pairingKinds, dualPairing);
    } catch (...) {
        failure = std::current_exception();
    }
    PairingRace::DisposeWrapper(obtained.wrapper);
    std::shared_ptr<IPairingActivator> activator;
    {
        std::lock_guard lock(_stateMutex);
        activator = std::exchange(_pairingActivator, nullptr);
    }
    if (activator) {
        _classFactory->Release(activator);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

plat::Task<void> BtPairingManager::PairObtained(std::shared_ptr<PairingDeviceInfo> device,
                                                std::shared_ptr<IDevicePairingWrapper> wrapper,
                                                DevicePairingKinds pairingKinds, bool dualPairing) {
    constexpr const char* member = "PairWithAnyDevice";
    const auto watcher = CurrentWatcher();
    if (!watcher) {
        Logger::Log("session already stopped before starting pair", member);
        throw SessionNotStarted();
    }
    Logger::LogPrivate("looking for " + device->Name, member);
    co_await watcher->StopSearch();
    Logger::Log("before prepare dual pairing", member);
    auto referencePoint = co_await _dualPairingDeviceProvider->PrepareDualPairingReferencePoint();
    Logger::Log("after prepare dual pairing", member);

    const auto activator = _classFactory->Resolve<IPairingActivator>();
    BluetoothType sessionType = BluetoothType::CLASSIC;
    {
        std::lock_guard lock(_stateMutex);
        _pairingActivator = activator;
        sessionType = _pairingSessionType;
    }
    if (device->Type == BluetoothType::CLASSIC) {
        Logger::Log("PairingWizard KPI 10", member);
    }
    const std::weak_ptr<BtPairingManager> weak = weak_from_this();
    (void)activator->PairingRequested().Add([weak](const std::string& pin, int kind) {
        if (const auto self = weak.lock()) {
            self->_devicePairingRequested.Raise(pin, kind);
        }
    });
    Logger::Log("before initiating pairing", member);
    const auto status = co_await activator->Pair(wrapper, pairingKinds);
    Logger::Log(fmt::format("after initiating pairing. status={0}", StatusName(status)), member);
    if (status != DevicePairingResultStatus::Paired &&
        status != DevicePairingResultStatus::AlreadyPaired) {
        Logger::Log("status=" + StatusName(status), member);
        _pairingAnalyticsReporter->ReportPairingFailed(sessionType, status);
        throw BtPairingFailedException(status);
    }
    Logger::LogPrivate("Pairing succeeded, device name=" + device->Name, member);
    device->Paired = true;
    _pairingAnalyticsReporter->ReportPairingSucceeded(sessionType);
    co_await WaitForSdpIfApplicable(device);
    co_await RaiseDevicePaired(device);
    if (dualPairing) {
        co_await PairCounterpart(device, std::move(referencePoint));
    }
}

plat::Task<void> BtPairingManager::PairCounterpart(std::shared_ptr<PairingDeviceInfo> device,
                                                   DualPairingReferencePoint referencePoint) {
    constexpr const char* member = "PairWithAnyDevice";
    Logger::Log("looking for dual pairing", member);
    auto source = _dualPairingCancellationToken.Renew();
    source.CancelAfter(DUAL_PAIRING_TIMEOUT);
    const auto counterpart = co_await _dualPairingDeviceProvider->WaitForMatchingDevice(
        device, std::move(referencePoint), source.Token());
    if (!counterpart) {
        Logger::Log(level_enum::warn, "dual pairing not found", member);
        _dualPairingNotFound.Raise(device->Type == BluetoothType::LE ? BluetoothType::CLASSIC
                                                                     : BluetoothType::LE);
        throw BtPairingException(BtPairingError::DualPairingNotFound);
    }
    Logger::Log("dual pairing found id=" + counterpart->Id, member);
    co_await WaitForSdpIfApplicable(counterpart);
    co_await RaiseDevicePaired(counterpart);
}

plat::Task<BtPairingManager::ObtainedPairing> BtPairingManager::GetAnyDevicePairing(
    PairingDeviceList deviceInfos, std::shared_ptr<IDevicePairingProvider> provider) {
    auto start = [provider, deviceInfos](std::size_t index, plat::CancellationToken token) {
        return provider->GetDevicePairing(deviceInfos[index], std::move(token));
    };
    auto onCompleted = [deviceInfos](std::size_t index) {
        Logger::Log("task for device=" + deviceInfos[index]->Id + " completed", "GetAnyDevicePairing");
    };
    auto race = PairingRace::Run(deviceInfos.size(), std::move(start), std::move(onCompleted));
    const auto winner = co_await race;
    co_return ObtainedPairing{deviceInfos[winner.index], winner.wrapper};
}

plat::Task<void> BtPairingManager::WaitForSdpIfApplicable(std::shared_ptr<PairingDeviceInfo> info) {
    constexpr const char* member = "WaitForSdp";
    if (info->Type != BluetoothType::CLASSIC) {
        co_return;
    }
    if (!_classFactory->Resolve<BtPairingConfig>()->WaitForSdpPostPairing()) {
        Logger::Log("Config forbids waiting for sdp post pairing.", member);
        co_return;
    }
    auto source = _waitForSdpCancellationToken.Renew();
    plat::ioc::Arguments arguments;
    arguments.Add("deviceId", info->Id);
    const auto awaiter = _classFactory->Resolve<ISdpAwaiter>(arguments);
    try {
        Logger::Log("before waiting for sdp", member);
        co_await awaiter->WaitForSdp(source.Token());
        Logger::Log("after waiting for sdp", member);
    } catch (...) {
        Logger::Log(level_enum::err,
                    "Failed waiting for sdp: " +
                        Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                    member);
    }
    _classFactory->Release(awaiter);
    source.Cancel();
}

plat::Task<void> BtPairingManager::RaiseDevicePaired(std::shared_ptr<PairingDeviceInfo> device) {
    auto raise = [self = shared_from_this(), device]() {
        self->_devicePaired.Raise(device);
        return plat::CompletedTask();
    };
    auto raising = BtThreading::PostOrRunAsync(std::move(raise));
    co_await raising;
}

void BtPairingManager::AcceptPairing(std::optional<std::string> pin) {
    std::shared_ptr<IPairingActivator> activator;
    {
        std::lock_guard lock(_stateMutex);
        activator = _pairingActivator;
    }
    if (activator) {
        activator->Accept(std::move(pin));
    }
}

}  // namespace Brindlewave::Bluetooth::Pairing
