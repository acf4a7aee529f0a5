#pragma once

// What callers get for ISdpAwaiter: a plain awaiter's wait bounded to 6 s and, when that does
// not confirm the services, an uncached service query that makes the system run the exchange
// itself. Holds no state between calls and never fails.

#include <cstdint>
#include <memory>
#include <string>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "BluetoothUtils/Sdp/ISdpAwaiter.h"
#include "Common/Factory/IClassFactory.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth {

class BluetoothDeviceSdpRecoveryDecorator final : public ISdpAwaiter {
public:
    static constexpr std::int32_t WAIT_FOR_SDP_TIMEOUT_MS = 6000;

    BluetoothDeviceSdpRecoveryDecorator(std::string deviceId,
                                        std::shared_ptr<IBtDeviceFactory> deviceFactory,
                                        std::shared_ptr<Factory::IClassFactory> classFactory);
    // Argument "deviceId"; the factories from the container.
    [[nodiscard]] static std::shared_ptr<BluetoothDeviceSdpRecoveryDecorator> Create(
        plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<void> WaitForSdp(plat::CancellationToken cancellationToken) override;
    void Dispose() override {}

private:
    [[nodiscard]] plat::Task<bool> WaitForSdpWithResult(plat::CancellationToken token);
    [[nodiscard]] plat::Task<void> InvokeSdp(plat::CancellationToken token);

    const std::shared_ptr<Factory::IClassFactory> _classFactory;
    const std::string _deviceId;
    const std::shared_ptr<IBtDeviceFactory> _deviceFactory;
};

}  // namespace Brindlewave::Bluetooth
