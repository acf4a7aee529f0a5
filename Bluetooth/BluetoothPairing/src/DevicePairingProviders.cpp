/*
 * Turns a PairingDeviceInfo into an IDevicePairingWrapper, the object an activator later pairs
 * through. BtPairingProvider simply looks the id up, while LE devices have two ways: one opens the
 * device and reads its GATT services, the other waits until a GATT session is Active.
 * BlePairingProvider offers both to PairingRace and returns the wrapper from its result. A way
 * that succeeds hands its open device or session to the wrapper, whose Dispose closes it. A way
 * that fails closes it itself and reports the error through MapWayFailure.
 */
#include "BluetoothPairing/DevicePairingProviders.h"

#include <fmt/format.h>

#include <utility>

#include "BluetoothUtils/BtExceptionExtenstions.h"
#include "BluetoothUtils/Factories/AbandonedOperations.h"
#include "BluetoothUtils/Utils/BleUtils.h"
#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "PairingRace.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::Pairing {

using plat::bluetooth::GattSessionStatus;
using Tasks::TaskCancellationExtensions;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

// The failure an LE way ends with, after its log line.
[[nodiscard]] std::exception_ptr MapWayFailure(const std::exception_ptr& failure,
                                               const PairingDeviceInfo& deviceInfo,
                                               UiCommon::Member member) {
    // Known Bluetooth errors are sorted out before the type checks, so the caller sees one code
    // for them and the detail is left in the log line.
    if (BtExceptionExtenstions::IsKnownBluetoothException(failure)) {
        Logger::Log(level_enum::err, Errors::ExceptionUtils::ToStringNoStack(failure), member);
        return std::make_exception_ptr(BtPairingException(BtPairingError::PairingDeviceNotFound));
    }
    // An exception_ptr can't be inspected directly, so it is rethrown here to let the catch
    // clauses choose by type. Each clause returns a pointer, and the caller does the final
    // rethrow.
    try {
        std::rethrow_exception(failure);
    } catch (const plat::TimeoutException&) {
        Logger::LogPrivate(fmt::format("Timeout {0}", deviceInfo.ToString()), member);
        return std::make_exception_ptr(
            BtPairingException(BtPairingError::PairingConnectDeviceTimeout));
    } catch (const plat::OperationCanceledException&) {
        Logger::LogPrivate(fmt::format("Cancelled {0}", deviceInfo.ToString()), member);
        // Cancellation has no code of its own: a way stopped through its token ends with the same
        // error as a missing device, and callers can't tell the two apart by the code.
        return std::make_exception_ptr(BtPairingException(BtPairingError::PairingDeviceNotFound));
    } catch (...) {
        Logger::Log(level_enum::err, Errors::ExceptionUtils::ToStringNoStack(failure), member);
        // Anything else passes unchanged. That includes a BtPairingException thrown by the way
        // itself, unless the check at the top already claimed it.
        return failure;
    }
}

}  // namespace

// Holds the opened LE device for the time of the pairing. The device must not be null, as neither
// method checks it; the provider builds the wrapper only after its own null check.
BlePairingBleDeviceWrapper::BlePairingBleDeviceWrapper(
    std::shared_ptr<plat::bluetooth::IBluetoothLEDevice> device)
    : _device(std::move(device)) {}

std::shared_ptr<plat::devices::IDeviceInformationPairing> BlePairingBleDeviceWrapper::Pairing() {
    return _device->DeviceInformation().Pairing();
}

void BlePairingBleDeviceWrapper::Dispose() {
    Logger::LogFunction("Dispose");
    _device->Dispose();
}

// The pairing object is stored beside the session because it comes from a separate lookup by id,
// not from the session, which is there only to hold the link.
BlePairingGattSessionWrapper::BlePairingGattSessionWrapper(
    std::shared_ptr<Proxies::IGattSessionProxy> session,
    std::shared_ptr<plat::devices::IDeviceInformationPairing> pairing)
    : _session(std::move(session)), _pairing(std::move(pairing)) {}

void BlePairingGattSessionWrapper::Dispose() {
    Logger::LogFunction("Dispose");
    // The session is null when ConnectBeforePairing was off, and then there is no link to release.
    if (_session) {
        _session->Dispose();
    }
}

std::shared_ptr<BtPairingProvider> BtPairingProvider::Create(plat::ioc::Resolver&) {
    return std::make_shared<BtPairingProvider>();
}

// Makes no connection and ignores the token, so a cancel doesn't shorten the lookup. Nothing here
// goes through MapWayFailure: an error raised by the lookup itself reaches the caller as it is.
plat::Task<std::shared_ptr<IDevicePairingWrapper>> BtPairingProvider::GetDevicePairing(
    std::shared_ptr<PairingDeviceInfo> deviceInfo, plat::CancellationToken) {
    const auto info = co_await BluetoothUtils::GetInfoFromId(deviceInfo->Id);
    if (!info) {
        Logger::Log(level_enum::err, "Could not get device", "GetDevicePairing");
        throw BtPairingException(BtPairingError::PairingDeviceNotFound);
    }
    co_return std::make_shared<SimplePairingWrapper>(info->Pairing());
}

std::shared_ptr<BlePairingProviderViaBleDevice> BlePairingProviderViaBleDevice::Create(
    plat::ioc::Resolver&) {
    return std::make_shared<BlePairingProviderViaBleDevice>();
}

// Opens the device, reads its services to bring the link up, and gives the open device to the
// wrapper. The two awaits have separate limits, so together they can take about
// PC_BLE_STUCK_TIMEOUT plus GetServicesTimeout.
plat::Task<std::shared_ptr<IDevicePairingWrapper>> BlePairingProviderViaBleDevice::GetDevicePairing(
    std::shared_ptr<PairingDeviceInfo> deviceInfo, plat::CancellationToken cancellationToken) {
    constexpr const char* member = "GetDevicePairing";
    Logger::LogPrivate("Getting device " + deviceInfo->Id, member);
    std::shared_ptr<plat::bluetooth::IBluetoothLEDevice> device;
    std::exception_ptr failure;
    try {
        auto opening = plat::bluetooth::Platform()->BluetoothLEDeviceFromIdAsync(deviceInfo->Id);
        try {
            device = co_await TaskCancellationExtensions::TimeoutAfter(
                opening, std::chrono::duration_cast<plat::Duration>(BleUtils::PC_BLE_STUCK_TIMEOUT));
        } catch (const plat::TimeoutException&) {
            // The open may still succeed; the device must not stay open behind our back.
            AbandonedOperations::DisposeLate(opening);
            // The outer handler still sees a null device, so its clean-up does nothing and the
            // late disposal is the only one.
            throw;
        }
        if (!device) {
            Logger::LogPrivate(level_enum::err,
                               fmt::format("Could not get services for {0}", deviceInfo->ToString()),
                               member);
            throw BtPairingException(BtPairingError::PairingDeviceNotFound);
        }
        // A paired device is handed over open but without the service read, so its link may not be
        // up, and the cancellation check further down doesn't apply to it.
        if (deviceInfo->Paired) {
            Logger::LogPrivate(fmt::format("returning already paired device {0} without connecting",
                                           deviceInfo->ToString()),
                               member);
            co_return std::make_shared<BlePairingBleDeviceWrapper>(device);
        }
        Logger::LogPrivate(fmt::format("Found device {0}, getting services", deviceInfo->ToString()),
                           member);
        // Uncached makes the platform ask the device itself. Cached services could come back
        // without radio contact, and the read would then not show that the device can be reached.
        const auto services = co_await TaskCancellationExtensions::TimeoutAfter(
            device->GetGattServicesAsync(plat::bluetooth::BluetoothCacheMode::Uncached),
            std::chrono::duration_cast<plat::Duration>(GetServicesTimeout));
        // A read that completes is not yet a success, as an unreachable device can be reported
        // through Status instead of an exception.
        if (!services || services->Status != plat::bluetooth::GattCommunicationStatus::Success) {
            Logger::LogPrivate(level_enum::err,
                               fmt::format("Could not get services for {0}", deviceInfo->ToString()),
                               member);
            throw BtPairingException(BtPairingError::PairingDeviceNotFound);
        }
        // Reading them brought the link up; the service objects themselves are not needed.
        for (const auto& service : services->Services) {
            service->Dispose();
        }
        // The waits above don't get the token, so a cancel that came during them takes effect
        // here. The throw leads to the clean-up below, which closes the device instead of handing
        // it to a caller that no longer wants it.
        cancellationToken.ThrowIfCancellationRequested();
        Logger::LogPrivate(fmt::format("returning connected ble device {0}", deviceInfo->ToString()),
                           member);
        // From here the wrapper is responsible for the device; co_return leaves without passing
        // the disposal below.
        co_return std::make_shared<BlePairingBleDeviceWrapper>(device);
    } catch (...) {
        // Only stored here, so that one disposal serves every failure above.
        failure = std::current_exception();
    }
    if (device) {
        device->Dispose();
    }
    std::rethrow_exception(MapWayFailure(failure, *deviceInfo, member));
}

BlePairingProviderViaGattSession::BlePairingProviderViaGattSession(
    std::shared_ptr<IGattSessionFactory> gattSessionFactory, std::shared_ptr<BtPairingConfig> config)
    : _gattSessionFactory(std::move(gattSessionFactory)), _config(std::move(config)) {}

std::shared_ptr<BlePairingProviderViaGattSession> BlePairingProviderViaGattSession::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<BlePairingProviderViaGattSession>(
        resolver.Component<IGattSessionFactory>("gattSessionFactory"),
        resolver.Component<BtPairingConfig>("config"));
}

plat::Task<std::shared_ptr<IDevicePairingWrapper>> BlePairingProviderViaGattSession::GetDevicePairing(
    std::shared_ptr<PairingDeviceInfo> deviceInfo, plat::CancellationToken cancellationToken) {
    constexpr const char* member = "GetDevicePairing";
    std::shared_ptr<Proxies::IGattSessionProxy> session;
    std::exception_ptr failure;
    try {
        // With the setting off this way opens no session, and the wrapper merely carries the
        // pairing object.
        if (_config->ConnectBeforePairing()) {
            // If WaitForConnection fails it disposes its own session and this assignment never
            // happens, so the clean-up at the end can't dispose it a second time.
            session = co_await WaitForConnection(deviceInfo, cancellationToken);
        }
        const auto info = co_await BluetoothUtils::GetInfoFromId(deviceInfo->Id);
        if (!info) {
            Logger::Log(level_enum::err, "Could not get device info", member);
            // The session may be Active by now, so this error has to pass the handler below, which
            // releases it.
            throw BtPairingException(BtPairingError::PairingDeviceNotFound);
        }
        cancellationToken.ThrowIfCancellationRequested();
        Logger::LogPrivate(fmt::format("returning connected ble device {0}", deviceInfo->ToString()),
                           member);
        co_return std::make_shared<BlePairingGattSessionWrapper>(session, info->Pairing());
    } catch (...) {
        failure = std::current_exception();
    }
    if (session) {
        session->Dispose();
    }
    std::rethrow_exception(MapWayFailure(failure, *deviceInfo, member));
}

// Returns a session that has reached Active, or throws; the caller then has to dispose it. Timeout
// covers only the wait for Active, not the creation of the session.
plat::Task<std::shared_ptr<Proxies::IGattSessionProxy>>
BlePairingProviderViaGattSession::WaitForConnection(std::shared_ptr<PairingDeviceInfo> deviceInfo,
                                                    plat::CancellationToken cancellationToken) {
    constexpr const char* member = "WaitForConnection";
    Logger::LogPrivate("trying to connect to " + deviceInfo->Id, member);
    const auto session = co_await _gattSessionFactory->FromDeviceId(deviceInfo->Id);
    if (!session) {
        Logger::Log(level_enum::err, "Could not get gatt session", member);
        throw BtPairingException(BtPairingError::PairingDeviceNotFound);
    }
    std::exception_ptr failure;
    try {
        // Asks the platform to bring the link up and keep it. Creating a session doesn't connect
        // by itself, so without this the wait below could run into its timeout.
        session->SetMaintainConnection(true);
        const auto platformSession = session->Session();
        // The handler stays for the session's life; it must not keep the wait's signal alive.
        auto active = std::make_shared<plat::TaskCompletionSource<bool>>();
        const std::weak_ptr<plat::TaskCompletionSource<bool>> signal = active;
        (void)platformSession->SessionStatusChanged().Add(
            [signal, id = deviceInfo->Id](const plat::bluetooth::GattSessionStatusChangedEventArgs& args) {
                Logger::Log(fmt::format("SessionStatusChanged {0} {1}",
                                        static_cast<int>(args.Status), id),
                            "SessionStatusChanged");
                if (args.Status == GattSessionStatus::Active) {
                    // Once the wait is over the signal is gone and later changes are only logged.
                    // Active may be reported more than once, and TrySetResult doesn't fail on a
                    // second result.
                    if (const auto pending = signal.lock()) {
                        (void)pending->TrySetResult(true);
                    }
                }
            });
        // Read only after the handler is in place. The other way round, a change to Active between
        // check and subscription would be missed and the wait would last until Timeout. A session
        // that is already Active skips the wait.
        if (platformSession->SessionStatus() != GattSessionStatus::Active) {
            (void)co_await TaskCancellationExtensions::TimeoutAfter(
                TaskCancellationExtensions::ThrowIfCancelled(active->GetTask(), cancellationToken),
                std::chrono::duration_cast<plat::Duration>(Timeout));
        }
        co_return session;
    } catch (...) {
        failure = std::current_exception();
    }
    // The session hasn't been handed out, so nobody else could release it, and its request to
    // maintain the connection would outlast the failed attempt. The error goes on unmapped because
    // GetDevicePairing maps it.
    Logger::LogPrivate("disposing session for " + deviceInfo->Id, member);
    session->Dispose();
    std::rethrow_exception(failure);
}

// The order fixes the index used in the race: 0 is the way via the LE device, 1 the way via the
// GATT session.
BlePairingProvider::BlePairingProvider(
    std::shared_ptr<BlePairingProviderViaBleDevice> providerViaBleDevice,
    std::shared_ptr<BlePairingProviderViaGattSession> providerViaGattSession)
    : _providers{std::move(providerViaBleDevice), std::move(providerViaGattSession)} {}

std::shared_ptr<BlePairingProvider> BlePairingProvider::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<BlePairingProvider>(
        resolver.Component<BlePairingProviderViaBleDevice>("providerViaBleDevice"),
        resolver.Component<BlePairingProviderViaGattSession>("providerViaGattSession"));
}

plat::Task<std::shared_ptr<IDevicePairingWrapper>> BlePairingProvider::GetDevicePairing(
    std::shared_ptr<PairingDeviceInfo> deviceInfo, plat::CancellationToken cancellationToken) {
    // Shares deviceInfo but holds the provider through a plain this, so the provider has to live
    // as long as the race may still start a way.
    auto start = [this, deviceInfo](std::size_t index, plat::CancellationToken token) {
        return _providers[index]->GetDevicePairing(deviceInfo, std::move(token));
    };
    auto onCompleted = [id = deviceInfo->Id](std::size_t) {
        Logger::Log("task for device=" + id + " completed", "GetDevicePairing");
    };
    auto race = PairingRace::Run(_providers.size(), std::move(start), std::move(onCompleted),
                                 std::move(cancellationToken));
    co_return (co_await race).wrapper;
}

}  // namespace Brindlewave::Bluetooth::Pairing
