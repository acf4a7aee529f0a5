#pragma once

// RFCOMM on the loopback interface: a listener bound to a service id's text gets an ephemeral
// 127.0.0.1 port, advertising publishes {service id, port, level, attributes}, and a client
// finds a published service's port through DeviceServiceFor. Safe from any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "plat/bluetooth/Rfcomm.h"

namespace plat::bluetooth {

class LoopbackRfcomm final : public IRfcomm, public std::enable_shared_from_this<LoopbackRfcomm> {
public:
    struct Advertisement {
        RfcommServiceId serviceId;
        std::uint16_t port;
        net::SocketProtectionLevel level;
        std::map<std::uint32_t, Bytes> attributes;
        bool radioDiscoverable = false;
    };

    [[nodiscard]] static std::shared_ptr<LoopbackRfcomm> Create();

    [[nodiscard]] Task<std::shared_ptr<IRfcommServiceProvider>> CreateServiceProviderAsync(
        RfcommServiceId serviceId) override;
    [[nodiscard]] std::shared_ptr<net::IStreamSocketListener> CreateListener() override;
    [[nodiscard]] std::shared_ptr<net::IStreamSocket> CreateSocket() override;

    // The published service's address; throws plat::PlatformException when it is not
    // advertised.
    [[nodiscard]] std::shared_ptr<IRfcommDeviceService> DeviceServiceFor(
        const RfcommServiceId& serviceId) const;
    // A service at an outside peer (the empty UUID when the caller does not name it).
    [[nodiscard]] static std::shared_ptr<IRfcommDeviceService> DeviceServiceAt(
        std::string host, std::uint16_t port,
        RfcommServiceId serviceId = RfcommServiceId::FromUuid(Guid::Empty()));

    [[nodiscard]] std::vector<Advertisement> Advertised() const;
    // Completes (asynchronously) once `serviceId` is advertised; at once when it already is.
    [[nodiscard]] Task<void> WhenAdvertised(const RfcommServiceId& serviceId) const;

    // The next provider creation, bind or advertising fails with `hresult`.
    void FailNextProviderCreation(std::int32_t hresult);
    void FailNextBind(std::int32_t hresult);
    void FailNextAdvertising(std::int32_t hresult);

    // Internal: used by the providers and listeners this object makes.
    struct State;
    explicit LoopbackRfcomm(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

}  // namespace plat::bluetooth
