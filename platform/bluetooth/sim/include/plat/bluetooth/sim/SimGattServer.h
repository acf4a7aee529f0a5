#pragma once

// The phone's GATT server: services declared as data, with values or handlers per
// characteristic, one client (the PC) whose subscriptions the CCCD writes set, and controls
// for the MTU, forced ATT errors and service changes. Every member may be called from any
// thread; handlers run on the simulator's event context, outside its lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "plat/Clock.h"
#include "plat/Guid.h"
#include "plat/bluetooth/Gatt.h"

namespace plat::bluetooth::sim {

namespace detail {
class SimCore;
struct PhoneState;
}  // namespace detail

// A read handler's answer: the value, or an ATT error code.
struct AttReadAnswer {
    Bytes Value;
    std::optional<std::uint8_t> Error;
};

struct SimCharacteristic {
    Guid Uuid;
    GattCharacteristicProperties Properties = GattCharacteristicProperties::Read;
    // Answered to reads when there is no read handler; writes replace it.
    Bytes Value;
    std::function<AttReadAnswer()> OnRead;
    // An ATT error code refuses the write.
    std::function<std::optional<std::uint8_t>(const Bytes&)> OnWrite;
    std::function<void(GattClientCharacteristicConfigurationDescriptorValue)> OnSubscribe;
};

struct SimService {
    Guid Uuid;
    // Unbonded clients get Insufficient Authentication (0x05).
    bool BondOnly = false;
    std::vector<SimCharacteristic> Characteristics;
};

class SimGattServer {
public:
    static constexpr std::uint16_t kDefaultMtu = 23;

    SimGattServer(std::shared_ptr<detail::SimCore> core, std::shared_ptr<detail::PhoneState> phone);

    // Returns the service's attribute handle.
    std::uint16_t AddService(SimService service);
    void RemoveService(const Guid& uuid);
    // The PC's cached services go; the PC sees GattServicesChanged and must discover again.
    void ChangeServices();

    void SetMtu(std::uint16_t mtu);
    [[nodiscard]] std::uint16_t Mtu() const;

    // Sends a notification or indication to the PC when it subscribed to it and the LE link is
    // up; false otherwise. A value longer than MTU - 3 is a test error: ArgumentException.
    bool Notify(const Guid& characteristic, Bytes value);
    bool Indicate(const Guid& characteristic, Bytes value);

    // Runs `work` on the event context after `delay` on the simulator's clock (peers that
    // answer late).
    void Schedule(Duration delay, std::function<void()> work);

    // The next request to `characteristic` (read, write or CCCD write) gets `attError`.
    void FailNext(const Guid& characteristic, std::uint8_t attError);

    [[nodiscard]] GattClientCharacteristicConfigurationDescriptorValue Subscription(
        const Guid& characteristic) const;
    [[nodiscard]] Bytes Value(const Guid& characteristic) const;
    // Replaces the value reads answer when the characteristic has no read handler.
    void SetValue(const Guid& characteristic, Bytes value);

private:
    bool Send(const Guid& characteristic, Bytes value,
              GattClientCharacteristicConfigurationDescriptorValue kind);

    std::shared_ptr<detail::SimCore> core_;
    std::shared_ptr<detail::PhoneState> phone_;
};

}  // namespace plat::bluetooth::sim
