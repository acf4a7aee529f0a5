#pragma once

// RFCOMM services: their ids, the remote services a client connects to, and the providers that
// publish a local service with its SDP attributes. An injected IRfcomm makes the providers,
// listeners and sockets, so a component never names a backing.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/net/StreamSocket.h"

namespace plat::bluetooth {

using Bytes = std::vector<std::uint8_t>;

// An RFCOMM service class id. A plain value.
class RfcommServiceId {
public:
    [[nodiscard]] static RfcommServiceId FromUuid(const Guid& uuid) {
        return RfcommServiceId(uuid);
    }
    // The Bluetooth base UUID 0000xxxx-0000-1000-8000-00805f9b34fb with `shortId` in its first
    // field.
    [[nodiscard]] static RfcommServiceId FromShortId(std::uint32_t shortId);

    [[nodiscard]] const Guid& Uuid() const noexcept { return uuid_; }
    // "{00001132-0000-1000-8000-00805f9b34fb}"
    [[nodiscard]] std::string AsString() const;

    friend bool operator==(const RfcommServiceId&, const RfcommServiceId&) = default;

private:
    explicit RfcommServiceId(const Guid& uuid) : uuid_(uuid) {}
    Guid uuid_;
};

// A service on a remote device, as a socket's connect arguments.
class IRfcommDeviceService {
public:
    virtual ~IRfcommDeviceService() = default;
    [[nodiscard]] virtual RfcommServiceId ServiceId() const = 0;
    [[nodiscard]] virtual std::string ConnectionHostName() const = 0;
    [[nodiscard]] virtual std::string ConnectionServiceName() const = 0;
    virtual void Dispose() = 0;
};

// Publishes one local service. Not synchronized: one owner drives it.
class IRfcommServiceProvider {
public:
    virtual ~IRfcommServiceProvider() = default;
    [[nodiscard]] virtual const RfcommServiceId& ServiceId() const = 0;
    // SDP attribute id -> the attribute's raw bytes; read when advertising starts.
    [[nodiscard]] virtual std::map<std::uint32_t, Bytes>& SdpRawAttributes() = 0;
    // Throws plat::PlatformException when the service cannot be advertised. With
    // `radioDiscoverable` the PC is also made discoverable over the radio while it advertises.
    virtual void StartAdvertising(std::shared_ptr<net::IStreamSocketListener> listener,
                                  bool radioDiscoverable) = 0;
    void StartAdvertising(std::shared_ptr<net::IStreamSocketListener> listener) {
        StartAdvertising(std::move(listener), false);
    }
    virtual void StopAdvertising() = 0;
};

class IRfcomm {
public:
    virtual ~IRfcomm() = default;
    [[nodiscard]] virtual Task<std::shared_ptr<IRfcommServiceProvider>> CreateServiceProviderAsync(
        RfcommServiceId serviceId) = 0;
    [[nodiscard]] virtual std::shared_ptr<net::IStreamSocketListener> CreateListener() = 0;
    [[nodiscard]] virtual std::shared_ptr<net::IStreamSocket> CreateSocket() = 0;
};

}  // namespace plat::bluetooth
