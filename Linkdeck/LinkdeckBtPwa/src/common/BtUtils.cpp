#include "LinkdeckBtPwa/common/BtUtils.h"

#include "BluetoothUtils/Threading/BtThreading.h"
#include "plat/bluetooth/BluetoothPlatform.h"

namespace LinkdeckBtPwa::common {

plat::Task<std::optional<std::uint64_t>> BtUtils::GetLocalBtAddress() {
    auto read = []() -> plat::Task<std::optional<std::uint64_t>> {
        const auto adapter = co_await plat::bluetooth::Platform()->GetDefaultAdapterAsync();
        if (!adapter) {
            co_return std::nullopt;
        }
        co_return adapter->BluetoothAddress();
    };
    return Brindlewave::Bluetooth::Threading::BtThreading::PostAsync<std::optional<std::uint64_t>>(std::move(read));
}

}  // namespace LinkdeckBtPwa::common
