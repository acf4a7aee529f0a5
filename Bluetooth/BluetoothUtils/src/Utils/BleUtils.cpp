#include "BluetoothUtils/Utils/BleUtils.h"

namespace Brindlewave::Bluetooth {

namespace {

[[nodiscard]] bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

}  // namespace

std::string BleUtils::CropDeviceNameForAdvertisement(const std::string& deviceName) const {
    std::string name = deviceName;
    while (name.size() > MAX_ADVERTISED_NAME_BYTES) {
        // A UTF-8 text cannot hold half a character, so the last character goes whole.
        while (!name.empty() && IsContinuationByte(name.back())) {
            name.pop_back();
        }
        if (!name.empty()) {
            name.pop_back();
        }
    }
    return name;
}

}  // namespace Brindlewave::Bluetooth
