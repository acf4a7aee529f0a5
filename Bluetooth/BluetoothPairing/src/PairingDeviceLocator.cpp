#include "BluetoothPairing/PairingDeviceLocator.h"

#include <fmt/format.h>

#include <utility>

#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::Bluetooth::Pairing {

using Tasks::TaskCancellationExtensions;
using UiCommon::Logger;

namespace {
[[nodiscard]] PairingDeviceList Matching(IPairingDeviceWatcher& watcher,
                                         const PairingDevicePredicate& predicate) {
    PairingDeviceList matching;
    for (auto& device : watcher.GetDevices()) {
        if (device && predicate(*device)) {
            matching.push_back(std::move(device));
        }
    }
    return matching;
}
}  // namespace

// The state of one wait. The watcher's handler holds it weakly.
struct PairingDeviceLocator::Wait {
    std::weak_ptr<IPairingDeviceWatcher> watcher;
    PairingDevicePredicate predicate;
    plat::TaskCompletionSource<PairingDeviceList> found;
};

PairingDeviceLocator::PairingDeviceLocator() {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<PairingDeviceLocator> PairingDeviceLocator::Create(plat::ioc::Resolver&) {
    return std::make_shared<PairingDeviceLocator>();
}

plat::Task<std::shared_ptr<PairingDeviceInfo>> PairingDeviceLocator::WaitForDevice(
    std::shared_ptr<IPairingDeviceWatcher> pairingDeviceWatcher, PairingDevicePredicate predicate,
    plat::CancellationToken cancellationToken) {
    auto wait = std::make_shared<Wait>();
    wait->watcher = pairingDeviceWatcher;
    wait->predicate = std::move(predicate);
    // Attached before the first look, so a publish between the two is not missed.
    const std::weak_ptr<Wait> weak = wait;
    const auto token = pairingDeviceWatcher->DevicesChanged().Add([weak] {
        if (const auto pending = weak.lock()) {
            OnDevicesChanged(pending);
        }
    });
    auto matching = Matching(*pairingDeviceWatcher, wait->predicate);
    if (!matching.empty()) {
        pairingDeviceWatcher->DevicesChanged().Remove(token);
        co_return matching.size() == 1 ? matching.front() : nullptr;
    }
    Logger::Log("device was not found, waiting for new devices", "WaitForDevice");
    std::shared_ptr<PairingDeviceInfo> result;
    std::exception_ptr failure;
    try {
        const auto found = co_await TaskCancellationExtensions::ThrowIfCancelled(
            wait->found.GetTask(), cancellationToken);
        if (found.size() == 1) {
            result = found.front();
        } else {
            Logger::Log(fmt::format("Found {0} devices", found.size()), "WaitForDevice");
        }
    } catch (const plat::OperationCanceledException&) {
        Logger::Log("cancelled", "WaitForDevice");
    } catch (...) {
        failure = std::current_exception();
    }
    pairingDeviceWatcher->DevicesChanged().Remove(token);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return result;
}

void PairingDeviceLocator::OnDevicesChanged(const std::shared_ptr<Wait>& wait) {
    Logger::LogFunction("OnDevicesChanged");
    const auto watcher = wait->watcher.lock();
    if (!watcher) {
        return;
    }
    auto matching = Matching(*watcher, wait->predicate);
    if (!matching.empty()) {
        (void)wait->found.TrySetResult(std::move(matching));
    }
}

}  // namespace Brindlewave::Bluetooth::Pairing
