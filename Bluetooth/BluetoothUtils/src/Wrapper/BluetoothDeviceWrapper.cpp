/*
 * Opens classic and LE devices by id or by 64-bit address and hands each back in a shared wrapper.
 * The four factories differ only in the platform call they make and the wrapper they name; one
 * coroutine template awaits that call and builds the wrapper, so the rule for null is kept in a
 * single place. The platform object is looked up on every call and not stored here.
 */
#include "BluetoothUtils/Wrapper/BluetoothDeviceWrapper.h"

#include <utility>

#include "plat/bluetooth/BluetoothPlatform.h"

namespace Brindlewave::BluetoothWrapper {

namespace {

// Wraps what the platform opened; null stays null.
template <typename TWrapper, typename TDevice>
plat::Task<std::shared_ptr<TWrapper>> Wrap(plat::Task<std::shared_ptr<TDevice>> opening) {
    auto device = co_await opening;
    // The nullptr arm becomes an empty shared_ptr<TWrapper>, so callers must test the awaited
    // result before using it; a wrapper made here always holds a device.
    co_return device ? std::make_shared<TWrapper>(std::move(device)) : nullptr;
}

}  // namespace

BluetoothDeviceWrapper::BluetoothDeviceWrapper(
    std::shared_ptr<plat::bluetooth::IBluetoothDevice> device)
    : _device(std::move(device)) {}

plat::Task<std::shared_ptr<BluetoothDeviceWrapper>> BluetoothDeviceWrapper::FromIdAsync(
    std::string deviceId) {
    return Wrap<BluetoothDeviceWrapper>(
        plat::bluetooth::Platform()->BluetoothDeviceFromIdAsync(std::move(deviceId)));
}

plat::Task<std::shared_ptr<BluetoothDeviceWrapper>>
BluetoothDeviceWrapper::FromBluetoothAddressAsync(std::uint64_t address) {
    return Wrap<BluetoothDeviceWrapper>(
        plat::bluetooth::Platform()->BluetoothDeviceFromBluetoothAddressAsync(address));
}

BluetoothLEDeviceWrapper::BluetoothLEDeviceWrapper(
    std::shared_ptr<plat::bluetooth::IBluetoothLEDevice> device)
    : _device(std::move(device)) {}

plat::Task<std::shared_ptr<BluetoothLEDeviceWrapper>> BluetoothLEDeviceWrapper::FromIdAsync(
    std::string deviceId) {
    return Wrap<BluetoothLEDeviceWrapper>(
        plat::bluetooth::Platform()->BluetoothLEDeviceFromIdAsync(std::move(deviceId)));
}

plat::Task<std::shared_ptr<BluetoothLEDeviceWrapper>>
BluetoothLEDeviceWrapper::FromBluetoothAddressAsync(std::uint64_t address) {
    return Wrap<BluetoothLEDeviceWrapper>(
        plat::bluetooth::Platform()->BluetoothLEDeviceFromBluetoothAddressAsync(address));
}

}  // namespace Brindlewave::BluetoothWrapper
