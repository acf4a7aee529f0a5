#pragma once

// Watches one classic device until its cached RFCOMM services are known: one check at once,
// then one 600 ms after each previous check, until the services are there, the device reports
// a disconnection, the caller cancels or the awaiter is disposed. Several waits may run at
// once; each has its own state, held by shared_ptr so that the token's callback and the
// status handler never reach a finished wait. The awaiter takes no lock around the device
// calls: each wait's outcome accepts only its first completion.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "BluetoothUtils/Sdp/ISdpAwaiter.h"
#include "plat/Exception.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth {

class BluetoothDeviceSdpAwaiter final
    : public ISdpAwaiter,
      public std::enable_shared_from_this<BluetoothDeviceSdpAwaiter> {
public:
    // The registration name under which the composition offers the plain awaiter.
    static constexpr const char* REGISTRATION_NAME = "ISdpAwaiter";
    static constexpr std::int32_t POLL_INTERVAL_MS = 600;

    class DeviceDisconnectedException : public plat::Exception {
    public:
        explicit DeviceDisconnectedException(std::string message)
            : plat::Exception(std::move(message)) {}
    };

    using ApplyDelay = std::function<plat::Task<void>(std::int32_t, plat::CancellationToken)>;

    // Without `applyDelay` the pause is the kernel's delay on the default clock.
    BluetoothDeviceSdpAwaiter(std::string deviceId, std::shared_ptr<IBtDeviceFactory> factory,
                              ApplyDelay applyDelay = {});
    // Arguments: "deviceId" (text), optional "applyDelay"; the factory from the container.
    [[nodiscard]] static std::shared_ptr<BluetoothDeviceSdpAwaiter> Create(
        plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<void> WaitForSdp(plat::CancellationToken cancellationToken) override;
    void Dispose() override;

    // The services check: true when the device's cached RFCOMM list holds a service (the SDP
    // records are counted in the log only); false without a device.
    [[nodiscard]] static plat::Task<bool> HasCachedServices(
        std::shared_ptr<Proxies::IBluetoothDeviceProxy> device);

    // The state of one wait that has to wait (defined with the implementation).
    struct WaitState;

private:
    struct PendingAwait {
        std::uint64_t Id;
        std::function<void()> Abandon;
    };
    struct PreparedWait {
        plat::Task<void> Task;
        std::shared_ptr<WaitState> State;
    };

    [[nodiscard]] plat::Task<std::shared_ptr<Proxies::IBluetoothDeviceProxy>> DeviceAsync();
    [[nodiscard]] plat::Task<PreparedWait> PrepareWait(plat::CancellationToken token);
    [[nodiscard]] std::uint64_t AddPending(std::function<void()> abandon);
    void RemovePending(std::uint64_t id);

    const std::string _deviceId;
    const std::shared_ptr<IBtDeviceFactory> _deviceFactory;
    const ApplyDelay _applyDelay;

    std::mutex _mutex;
    std::list<PendingAwait> _pendingAwaits;                   // guarded by _mutex
    std::uint64_t _nextAwaitId = 0;                           // guarded by _mutex
    std::shared_ptr<Proxies::IBluetoothDeviceProxy> _device;  // guarded by _mutex
    bool _disposed = false;                                   // guarded by _mutex
};

}  // namespace Brindlewave::Bluetooth
