#include "LinkdeckBtPwa/WebObjects/DeviceInfoWrapper.h"

#include <utility>

#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "plat/devices/DevicePairing.h"

namespace LinkdeckBtPwa::WebObjects {
namespace {

using Brindlewave::Bluetooth::BluetoothUtils;

std::string ContainerOf(const plat::devices::DeviceProperties& properties) {
    for (const auto* name : {BluetoothUtils::AepContainerIdProp, BluetoothUtils::ContainerIdProp}) {
        if (const auto* guid = properties.FindAs<plat::Guid>(name)) {
            return guid->ToString();
        }
    }
    return {};
}

}  // namespace

DeviceInfoWrapper::DeviceInfoWrapper(const plat::devices::DeviceInformation& deviceInfo,
                                     std::vector<std::string> serviceUuids)
    : _kind(static_cast<std::int32_t>(deviceInfo.Kind())),
      _isDefault(deviceInfo.IsDefault()),
      _isEnabled(deviceInfo.IsEnabled()),
      _id(deviceInfo.Id()),
      _name(deviceInfo.Name()),
      _isPaired(deviceInfo.Pairing() != nullptr && deviceInfo.Pairing()->IsPaired()),
      _containerId(ContainerOf(deviceInfo.Properties())),
      _serviceUuids(std::move(serviceUuids)) {
    if (const auto* address = deviceInfo.Properties().FindAs<std::string>(BluetoothUtils::AepDeviceAddressProp)) {
        _deviceAddress = *address;
    }
}

}  // namespace LinkdeckBtPwa::WebObjects
