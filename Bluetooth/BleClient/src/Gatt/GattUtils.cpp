#include "BleClient/Gatt/GattUtils.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

std::string GattUtils::GetStringFromBuffer(const plat::bluetooth::Bytes& buffer) {
    return {buffer.begin(), buffer.end()};
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
