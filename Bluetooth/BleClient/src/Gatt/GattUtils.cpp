#include "BleClient/Gatt/GattUtils.h"

#include "plat/Exception.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

std::shared_ptr<plat::bluetooth::IGattCharacteristic> GattUtils::FindSingle(
    const std::vector<std::shared_ptr<plat::bluetooth::IGattCharacteristic>>& chars,
    const plat::Guid& uuid) {
    std::shared_ptr<plat::bluetooth::IGattCharacteristic> found;
    for (const auto& characteristic : chars) {
        if (characteristic && characteristic->Uuid() == uuid) {
            if (found) {
                throw plat::InvalidOperationException(
                    "Sequence contains more than one matching element");
            }
            found = characteristic;
        }
    }
    return found;
}

std::string GattUtils::StatusName(plat::bluetooth::GattCommunicationStatus status) {
    using plat::bluetooth::GattCommunicationStatus;
    switch (status) {
        case GattCommunicationStatus::Success:
            return "Success";
        case GattCommunicationStatus::Unreachable:
            return "Unreachable";
        case GattCommunicationStatus::ProtocolError:
            return "ProtocolError";
        case GattCommunicationStatus::AccessDenied:
            return "AccessDenied";
    }
    return std::to_string(static_cast<std::int32_t>(status));
}

std::string GattUtils::GetStringFromBuffer(const plat::bluetooth::Bytes& buffer) {
    return {buffer.begin(), buffer.end()};
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
