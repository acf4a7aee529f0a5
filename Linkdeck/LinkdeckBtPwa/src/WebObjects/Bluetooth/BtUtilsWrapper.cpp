#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtUtilsWrapper.h"

#include "BluetoothUtils/Utils/BluetoothUtils.h"

namespace LinkdeckBtPwa::WebObjects::Bluetooth {

std::shared_ptr<BtUtilsWrapper> BtUtilsWrapper::Create() { return std::make_shared<BtUtilsWrapper>(); }

std::shared_ptr<BtUtilsWrapper> BtUtilsWrapper::Create(plat::ioc::Resolver&) { return Create(); }

std::optional<std::string> BtUtilsWrapper::ConvertBluetoothIdToMacAddress(
    const std::optional<std::string>& id) const {
    return Brindlewave::Bluetooth::BluetoothUtils::ConvertBluetoothIdToMacAddress(id);
}

std::optional<std::string> BtUtilsWrapper::GetLocalBluetoothAdapterFromId(
    const std::optional<std::string>& id) const {
    return Brindlewave::Bluetooth::BluetoothUtils::GetLocalBluetoothAdapterFromId(id);
}

}  // namespace LinkdeckBtPwa::WebObjects::Bluetooth
