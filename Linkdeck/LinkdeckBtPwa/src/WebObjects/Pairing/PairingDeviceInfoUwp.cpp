#include "LinkdeckBtPwa/WebObjects/Pairing/Model/PairingDeviceInfoUwp.h"

namespace LinkdeckBtPwa::WebObjects::Pairing::Model {

PairingDeviceInfoUwp::PairingDeviceInfoUwp(
    const Brindlewave::Bluetooth::Pairing::PairingDeviceInfo& info)
    : _id(info.Id),
      _name(info.Name),
      _paired(info.Paired),
      _type(static_cast<std::int32_t>(info.Type)) {
    _serviceUuids.reserve(info.ServiceUuids.size());
    for (const auto& uuid : info.ServiceUuids) {
        _serviceUuids.push_back(uuid.ToString());
    }
}

}  // namespace LinkdeckBtPwa::WebObjects::Pairing::Model
