/*
 * Scans for Bluetooth LE advertisements and raises an event for those whose name fits the current
 * search. The platform watcher's callback just posts to BtThreading, where the stop flags and the
 * name are checked before the event goes out. State needed by that posted work sits in a shared
 * core, so work that runs after the scanner is gone finds an expired pointer and ends.
 * SearchDevice and StopSearch may alternate, but Dispose is final.
 */
#include "BluetoothUtils/Utils/BleScanner.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "BluetoothUtils/BtExceptionExtenstions.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth {

using plat::bluetooth::BluetoothLEAdvertisementReceivedEventArgs;
using plat::bluetooth::BluetoothLEAdvertisementWatcherStatus;
using plat::bluetooth::BluetoothLEScanningMode;
using UiCommon::level_enum;
using UiCommon::Logger;

// Owned by the scanner through a shared_ptr, while posted work holds it weakly and locks it just
// for the time of one advertisement.
struct BleScanner::Core {
    void SetDeviceName(std::optional<std::string> name) {
        std::lock_guard lock(mutex);
        deviceName = std::move(name);
    }
    [[nodiscard]] std::optional<std::string> DeviceName() const {
        std::lock_guard lock(mutex);
        return deviceName;
    }

    // Cleared again by each SearchDevice call, whereas disposed, once set, stays set. Both are
    // atomic because posted work reads them without a lock.
    std::atomic<bool> stopped{false};
    std::atomic<bool> disposed{false};
    DeviceFoundEvent deviceFound;

private:
    mutable std::mutex mutex;
    std::optional<std::string> deviceName;  // guarded by mutex
};

namespace {

// Arguments are taken by value because the coroutine may outlive the callback that delivered them.
plat::Task<void> HandleAdvertisement(std::weak_ptr<BleScanner::Core> weak,
                                     BluetoothLEAdvertisementReceivedEventArgs args) {
    const auto core = weak.lock();
    // Checked when the work runs, not when it was posted: an advertisement queued before a stop is
    // dropped here.
    if (!core || core->disposed || core->stopped) {
        Logger::Log("Search already stopped", "OnAdvertisementReceived");
        co_return;
    }
    const auto& advertisement = args.Advertisement;
    // A copy made under the core's lock, so a new search cannot change the name in the middle of
    // the comparison.
    const auto expected = core->DeviceName();
    // Without an expected name each advertisement passes. Otherwise the whole name must be equal,
    // byte for byte.
    if (expected && *expected != advertisement.LocalName) {
        Logger::LogPrivate(level_enum::trace,
                           "name not exact match " + *expected + " != " + advertisement.LocalName,
                           "OnAdvertisementReceived");
        co_return;
    }
    // Skips the formatting when nobody listens. The address is padded to twelve hex digits, so
    // 0xAB is shown as 0x0000000000AB.
    if (core->deviceFound.HasHandlers()) {
        Logger::LogPrivate(level_enum::trace,
                           fmt::format("{}, 0x{:012X}, rssi={}db, {}", advertisement.LocalName,
                                       args.BluetoothAddress, args.RawSignalStrengthInDBm,
                                       BluetoothUtils::JoinUuids(advertisement.ServiceUuids)),
                           "OnAdvertisementReceived");
        core->deviceFound.Raise(args.BluetoothAddress, advertisement);
    }
}

}  // namespace

BleScanner::BleScanner(std::shared_ptr<IBleUtils> bleUtils, bool passive)
    : _bleUtils(std::move(bleUtils)), _core(std::make_shared<Core>()) {
    Logger::Log(fmt::format("passive={}", passive), ".ctor");
    _bleWatcher = plat::bluetooth::Platform()->CreateAdvertisementWatcher();
    _bleWatcher->SetScanningMode(passive ? BluetoothLEScanningMode::Passive
                                         : BluetoothLEScanningMode::Active);
    _stoppedToken = _bleWatcher->Stopped().Add(
        [](const plat::bluetooth::BluetoothLEAdvertisementWatcherStoppedEventArgs&) {
            Logger::LogFunction("OnWatcherStopped");
        });
    // Captured weakly so that neither the subscription nor queued work keeps the core alive after
    // the scanner is destroyed.
    std::weak_ptr<Core> weak = _core;
    _receivedToken =
        _bleWatcher->Received().Add([weak](const BluetoothLEAdvertisementReceivedEventArgs& args) {
            // The watcher's thread does not wait for the handling.
            Threading::BtThreading::Post([weak, args] { return HandleAdvertisement(weak, args); });
        });
}

// Dispose does nothing the second time, so an earlier explicit call does no harm here.
BleScanner::~BleScanner() {
    Dispose();
}

std::shared_ptr<BleScanner> BleScanner::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<BleScanner>(resolver.Component<IBleUtils>("bleUtils"),
                                        resolver.ValueOr<bool>("passive", false));
}

IBleScanner::DeviceFoundEvent& BleScanner::DeviceFound() {
    return _core->deviceFound;
}

// Throws ObjectDisposedException after Dispose. Known Bluetooth failures are logged and swallowed,
// so a normal return does not guarantee that the watcher is running.
void BleScanner::SearchDevice(const std::optional<std::string>& deviceName) {
    Logger::LogPrivate("name=" + deviceName.value_or(""), "SearchDevice");
    // Cleared before the watcher starts, or the first advertisements would be dropped as belonging
    // to a stopped search.
    _core->stopped = false;
    std::lock_guard lock(_mutex);
    if (!_bleWatcher) {
        throw plat::ObjectDisposedException("The LE scanner was disposed.");
    }
    try {
        // While the watcher is in the Started state, neither the filter nor the expected name
        // changes; a different name needs a StopSearch first.
        if (_bleWatcher->Status() != BluetoothLEAdvertisementWatcherStatus::Started) {
            std::optional<std::string> name;
            if (deviceName) {
                // A name over the advertising limit is shortened, and the same short form goes to
                // the filter and to the core. With the full name in the core, the exact comparison
                // would reject an advertisement that carries the shortened one.
                name = _bleUtils->CropDeviceNameForAdvertisement(*deviceName);
                auto filter = _bleWatcher->AdvertisementFilter();
                filter.LocalName = name;
                _bleWatcher->SetAdvertisementFilter(std::move(filter));
            }
            // Must precede Start, so that the first advertisements are compared with the name of
            // this search.
            _core->SetDeviceName(name);
            Logger::LogPrivate("Starting watcher for name=" + name.value_or(""), "SearchDevice");
            _bleWatcher->Start();
        }
        Logger::Log(fmt::format("watcher status={}", static_cast<int>(_bleWatcher->Status())),
                    "SearchDevice");
    } catch (...) {
        const auto failure = std::current_exception();
        // An unknown exception is rethrown as it is, so that programming errors do not vanish in
        // the log.
        if (!BtExceptionExtenstions::IsKnownBluetoothException(failure)) {
            throw;
        }
        Logger::Log(level_enum::err,
                    "got exception " + Errors::ExceptionUtils::ToStringNoStack(failure),
                    "SearchDevice");
    }
}

void BleScanner::StopSearch() {
    {
        std::lock_guard lock(_mutex);
        // Null after Dispose, which makes a late StopSearch harmless.
        if (_bleWatcher) {
            _bleWatcher->Stop();
        }
    }
    _core->stopped = true;
}

// Taking the watcher out under the lock lets exactly one caller do the cleanup; a second or
// concurrent call finds null and returns. The rest works on the local pointer without holding the
// lock.
void BleScanner::Dispose() {
    std::shared_ptr<plat::bluetooth::IAdvertisementWatcher> watcher;
    {
        std::lock_guard lock(_mutex);
        watcher = std::exchange(_bleWatcher, nullptr);
    }
    if (!watcher) {
        return;
    }
    Logger::LogFunction("Dispose");
    // Set before the handlers are removed, so work already posted ends without raising the event.
    _core->disposed = true;
    // Both subscriptions go before Stop, so this final stop no longer reaches the scanner's own
    // handlers.
    watcher->Received().Remove(_receivedToken);
    watcher->Stopped().Remove(_stoppedToken);
    watcher->Stop();
}

}  // namespace Brindlewave::Bluetooth
