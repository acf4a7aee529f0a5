/*
 * Finds the counterpart of a dual-mode device: given its entry on one transport, LE or classic, it
 * searches the other. Both providers loop alike: query, collect matches, let DualPairingSearch
 * pick one, then stop, or pause and repeat until cancelled. DualPairingDeviceProvider matches by
 * name and can fall back on a list of classic devices, so PrepareDualPairingReferencePoint has to
 * run before the counterpart appears. DualPairingDeviceProviderSV2 matches by container id and
 * needs no such list. A search without a match ends in null, not in an exception.
 */
#include "BluetoothPairing/DualPairingDeviceProvider.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "BluetoothPairing/BtPairingUtils.h"
#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "plat/Clock.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::Pairing {

using plat::devices::DeviceInformation;
using Tasks::TaskCancellationExtensions;
using UiCommon::Logger;

namespace {
// Lets everything through: the selector narrows the query, and the search loops do the matching
// themselves.
[[nodiscard]] bool AnyDevice(const DeviceInformation&) {
    return true;
}
}  // namespace

// An LE source is looked for among classic devices, and a source of any other type among LE
// devices.
std::string DualPairingSearch::OtherTransportSelector(const PairingDeviceInfo& source) {
    return source.Type == BluetoothType::LE ? plat::bluetooth::Selectors::Classic()
                                            : plat::bluetooth::Selectors::LowEnergy();
}

// A single match is returned without looking at the adapter. Among several, the first whose id
// contains the source's local adapter wins. If the adapter is unknown or no id contains it, the
// first in query order is taken. An empty list gives null, which the loops read as "nothing in
// this pass".
std::shared_ptr<PairingDeviceInfo> DualPairingSearch::PickMatch(
    const PairingDeviceInfo& source, const std::vector<std::shared_ptr<PairingDeviceInfo>>& matches) {
    if (matches.size() > 1) {
        if (const auto adapter = BluetoothUtils::GetLocalBluetoothAdapterFromId(source.Id)) {
            const auto onAdapter =
                std::find_if(matches.begin(), matches.end(), [&](const auto& match) {
                    // This is a plain substring test, so the adapter has to be spelled in the ids
                    // just as GetLocalBluetoothAdapterFromId returns it, case included.
                    return match->Id.find(*adapter) != std::string::npos;
                });
            if (onAdapter != matches.end()) {
                Logger::Log("returning device matching adapter " + *adapter, "PickMatch");
                return *onAdapter;
            }
        }
    }
    return matches.empty() ? nullptr : matches.front();
}

// The token goes into the delay and into the wrapper around it, so that a cancel can cut the pause
// short. The loops then test the token again and end with null.
plat::Task<void> DualPairingSearch::PauseBetweenPasses(plat::CancellationToken token) {
    return TaskCancellationExtensions::ReturnIfCancelled(plat::Delay(PASS_INTERVAL, token), token);
}

DualPairingDeviceProvider::DualPairingDeviceProvider(
    std::shared_ptr<Utils::Registry::RegistryHelper> registryHelper)
    : _registryHelper(std::move(registryHelper)) {}

std::shared_ptr<DualPairingDeviceProvider> DualPairingDeviceProvider::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<DualPairingDeviceProvider>(
        resolver.Component<Utils::Registry::RegistryHelper>("registryHelper"));
}

// Records the classic devices known before pairing. A list taken after the counterpart has
// appeared would already contain it, and Search could not recognise it as new. Only ids and the
// count are compared later, so no extra properties are requested.
plat::Task<DualPairingReferencePoint> DualPairingDeviceProvider::PrepareDualPairingReferencePoint() {
    Logger::LogFunction("PrepareDualPairingReferencePoint");
    co_return co_await BtPairingUtils::FindDevicesByQuery(&AnyDevice,
                                                          plat::bluetooth::Selectors::Classic());
}

// Makes one pass without a reference list, so the result is either a name match or null.
plat::Task<std::shared_ptr<PairingDeviceInfo>> DualPairingDeviceProvider::FindMatchingDevice(
    std::shared_ptr<PairingDeviceInfo> deviceInfo) {
    return Search(std::move(deviceInfo), false, std::nullopt, plat::CancellationToken::None());
}

// Repeats until a match or a cancel. There is no time limit of its own, so the caller has to
// cancel the token to end a fruitless search.
plat::Task<std::shared_ptr<PairingDeviceInfo>> DualPairingDeviceProvider::WaitForMatchingDevice(
    std::shared_ptr<PairingDeviceInfo> deviceInfo, DualPairingReferencePoint dualPairingReferencePoint,
    plat::CancellationToken cancellationToken) {
    return Search(std::move(deviceInfo), true, std::move(dualPairingReferencePoint),
                  std::move(cancellationToken));
}

plat::Task<std::shared_ptr<PairingDeviceInfo>> DualPairingDeviceProvider::Search(
    std::shared_ptr<PairingDeviceInfo> source, bool retry, DualPairingReferencePoint reference,
    plat::CancellationToken token) {
    Logger::LogPrivate("original device=" + source->Id, "Search");
    const auto selector = DualPairingSearch::OtherTransportSelector(*source);
    // The token is tested between passes and not during a query. One that is cancelled beforehand
    // gives null without any query.
    while (!token.IsCancellationRequested()) {
        Logger::Log("querying devices", "Search");
        const auto devices = co_await BtPairingUtils::FindDevicesByQuery(
            &AnyDevice, selector, BluetoothUtils::AdditionalProperties());
        std::vector<std::shared_ptr<PairingDeviceInfo>> matches;
        for (const auto& device : devices) {
            Logger::LogPrivate("device name=" + device.Name() + ", id=" + device.Id(), "Search");
            const auto registryName = ReadRegistryName(device);
            // Either name is enough. A missing registry name is an empty optional, which never
            // equals a string, so device.Name() alone decides then. The comparison is exact: "Pad"
            // and "pad" don't match.
            const bool match = source->Name == registryName || source->Name == device.Name();
            Logger::LogPrivate(fmt::format("match={0}, examined reg name={1}", match ? "True" : "False",
                                           registryName.value_or("")),
                               "Search");
            if (match) {
                matches.push_back(BtPairingUtils::CreateMatchingBtDeviceInfo(*source, device));
            }
        }
        if (auto picked = DualPairingSearch::PickMatch(*source, matches)) {
            co_return picked;
        }
        // A single new device is taken as the counterpart. The reference point lists classic
        // devices, so only a pass over classic devices (an LE source) can be compared with it.
        if (reference && source->Type == BluetoothType::LE &&
            devices.size() == reference->size() + 1) {
            Logger::Log("Could not find matching device, checking if a new device was added",
                        "Search");
            // With A and B in the reference and A, B, C now, the count fits (3 = 2 + 1) and
            // removing the known ids leaves C. If B has gone and C and D have come, the count fits
            // as well, but two remain and neither is taken.
            auto added = devices;
            for (const auto& known : *reference) {
                const auto same = std::find_if(added.begin(), added.end(), [&](const auto& d) {
                    return d.Id() == known.Id();
                });
                // A device from the reference may have vanished since, and erasing the end
                // iterator would be undefined behaviour.
                if (same != added.end()) {
                    added.erase(same);
                }
            }
            if (added.size() == 1) {
                Logger::Log("Found new device " + added.front().Id() + ", using it", "Search");
                // No name matched here, so the choice rests only on this being the one classic
                // device that wasn't there before.
                co_return BtPairingUtils::CreateMatchingBtDeviceInfo(*source, added.front());
            }
        }
        if (!retry) {
            co_return nullptr;
        }
        co_await DualPairingSearch::PauseBetweenPasses(token);
    }
    co_return nullptr;
}

// Looks up the name stored in the registry under the device's address. Without the address
// property there is no key to read, and the empty result leaves the match to the enumerated name.
std::optional<std::string> DualPairingDeviceProvider::ReadRegistryName(
    const DeviceInformation& device) const {
    const auto* address = device.Properties().FindAs<std::string>(BluetoothUtils::AepDeviceAddressProp);
    if (address == nullptr) {
        return std::nullopt;
    }
    Logger::LogPrivate(fmt::format("deviceAddress={0}", *address), "ReadRegistryName");
    // The key holds the address without colons, so a1:b2:c3 turns into a1b2c3. This works on a
    // copy because the property is read-only here.
    auto digits = *address;
    std::erase(digits, ':');
    return _registryHelper->ReadString(Utils::Registry::Hive::LocalMachine,
                                       std::string(DEVICES_REGISTRY_KEY) + digits, DEVICE_NAME_VALUE);
}

// Built on first use and kept until the program ends, so the returned reference stays valid.
const std::vector<std::string>& DualPairingDeviceProviderSV2::AdditionalProperties() {
    static const std::vector<std::string> properties{ContainerIdProp};
    return properties;
}

DualPairingDeviceProviderSV2::DualPairingDeviceProviderSV2() {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<DualPairingDeviceProviderSV2> DualPairingDeviceProviderSV2::Create(
    plat::ioc::Resolver&) {
    return std::make_shared<DualPairingDeviceProviderSV2>();
}

// Container ids point to the counterpart directly, so there is nothing to record. The empty result
// keeps the call order the same for both providers, and WaitForMatchingDevice ignores it.
plat::Task<DualPairingReferencePoint> DualPairingDeviceProviderSV2::PrepareDualPairingReferencePoint() {
    Logger::LogFunction("PrepareDualPairingReferencePoint");
    return plat::FromResult(DualPairingReferencePoint{});
}

plat::Task<std::shared_ptr<PairingDeviceInfo>> DualPairingDeviceProviderSV2::FindMatchingDevice(
    std::shared_ptr<PairingDeviceInfo> deviceInfo) {
    return Search(std::move(deviceInfo), false, plat::CancellationToken::None());
}

plat::Task<std::shared_ptr<PairingDeviceInfo>> DualPairingDeviceProviderSV2::WaitForMatchingDevice(
    std::shared_ptr<PairingDeviceInfo> deviceInfo, DualPairingReferencePoint,
    plat::CancellationToken cancellationToken) {
    return Search(std::move(deviceInfo), true, std::move(cancellationToken));
}

// Windows gives the entries of one physical device a common container id, so a renamed device is
// still found and another device of the same name is not mistaken for it.
plat::Task<std::shared_ptr<PairingDeviceInfo>> DualPairingDeviceProviderSV2::Search(
    std::shared_ptr<PairingDeviceInfo> source, bool retry, plat::CancellationToken token) {
    Logger::LogPrivate("original device=" + source->Id, "Search");
    std::optional<plat::Guid> containerId;
    const auto selector = DualPairingSearch::OtherTransportSelector(*source);
    while (!token.IsCancellationRequested()) {
        // The source may not have a container id yet, so it is asked again on each pass until one
        // turns up. After that the value is kept and only the other transport is queried.
        if (!containerId) {
            const auto original =
                co_await plat::devices::Enumeration()->CreateFromIdAsync(source->Id, AdditionalProperties());
            if (const auto* id = original.Properties().FindAs<plat::Guid>(ContainerIdProp)) {
                // Copied by value, because the pointer refers to properties of original, which
                // ends with this block.
                containerId = *id;
                Logger::LogPrivate(fmt::format("original container id={0}", id->ToString()), "Search");
            }
        }
        // Without the source's id there is nothing to compare, so the pass goes straight to the
        // retry test.
        if (containerId) {
            Logger::Log("querying devices", "Search");
            const auto devices =
                co_await BtPairingUtils::FindDevicesByQuery(&AnyDevice, selector, AdditionalProperties());
            std::vector<std::shared_ptr<PairingDeviceInfo>> matches;
            for (const auto& device : devices) {
                Logger::LogPrivate("device name=" + device.Name() + ", id=" + device.Id(), "Search");
                const auto* examined = device.Properties().FindAs<plat::Guid>(ContainerIdProp);
                // A device without a container id can't be judged in this pass; with retry on, a
                // later pass looks at it again.
                if (examined == nullptr) {
                    continue;
                }
                const bool match = *examined == *containerId;
                Logger::LogPrivate(fmt::format("match={0}, examined container id={1}",
                                               match ? "True" : "False", examined->ToString()),
                                   "Search");
                if (match) {
                    matches.push_back(BtPairingUtils::CreateMatchingBtDeviceInfo(*source, device));
                }
            }
            if (auto picked = DualPairingSearch::PickMatch(*source, matches)) {
                co_return picked;
            }
        }
        // A single search also ends here with null when the source itself had no container id.
        if (!retry) {
            co_return nullptr;
        }
        co_await DualPairingSearch::PauseBetweenPasses(token);
    }
    co_return nullptr;
}

}  // namespace Brindlewave::Bluetooth::Pairing
