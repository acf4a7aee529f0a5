#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtAdapterInfoProvider.h"

#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "LinkdeckBtPwa/common/BtUtils.h"

namespace LinkdeckBtPwa::WebObjects::Bluetooth {

std::shared_ptr<BtAdapterInfoProvider> BtAdapterInfoProvider::Create() {
    return std::make_shared<BtAdapterInfoProvider>();
}

std::shared_ptr<BtAdapterInfoProvider> BtAdapterInfoProvider::Create(plat::ioc::Resolver&) { return Create(); }

plat::Task<std::optional<std::string>> BtAdapterInfoProvider::GetLocalBtAddress() const {
    const auto address = co_await common::BtUtils::GetLocalBtAddress();
    if (!address) {
        co_return std::nullopt;
    }
    co_return Brindlewave::Bluetooth::BluetoothUtils::ConvertBtAddressToHexString(*address);
}

}  // namespace LinkdeckBtPwa::WebObjects::Bluetooth
