#pragma once

// An OBEX server on a simulated phone's RFCOMM service, for tests of OBEX clients: CONNECT
// with the expected Target is answered with a connection id (another Target is refused),
// GET, PUT and SETPATH go to a handler, DISCONNECT is answered, and every request is recorded.
// An answer's body longer than the client's packet size goes out in Continue responses, one
// per GET the client sends on. Each connection to the service gets a server of its own.
//
// Threads. The handler runs on the thread that completed the request's read; it must not
// block. Every member may be called from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ObexLib/Packets/ObexRequest.h"
#include "ObexLib/Packets/ObexResponse.h"
#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/bluetooth/sim/SimPhone.h"

namespace ObexLib::Testing {

// One request as the service saw it.
struct PhoneObexRequest {
    std::uint8_t OpCode = 0;
    std::string Type;
    std::optional<std::string> Name;
    // The Application Parameters header's raw value; empty without one.
    Bytes ApplicationParameters;
    // Body and End-of-Body of every packet of the request, joined.
    Bytes Body;
    // SETPATH's flags.
    std::int32_t SetPathFlags = 0;
};

struct PhoneObexAnswer {
    Packets::ObexResponseCode Code = Packets::Final(Packets::ObexResponseCode::OK);
    Packets::HeaderList Headers;
    // Sent as End-of-Body when not empty.
    Bytes Body;
};

using PhoneObexHandler = std::function<PhoneObexAnswer(const PhoneObexRequest&)>;

class PhoneObexService : public std::enable_shared_from_this<PhoneObexService> {
public:
    static constexpr std::uint32_t kFirstConnectionId = 1;

    // Offers `serviceId` on the phone; CONNECT must carry `target` when one is given.
    [[nodiscard]] static plat::Task<std::shared_ptr<PhoneObexService>> StartAsync(
        std::shared_ptr<plat::bluetooth::sim::SimPhone> phone,
        plat::bluetooth::RfcommServiceId serviceId, std::optional<plat::Guid> target,
        PhoneObexHandler handler);

    [[nodiscard]] std::vector<PhoneObexRequest> Requests() const;

    struct Passkey {};
    PhoneObexService(Passkey, std::optional<plat::Guid> target, PhoneObexHandler handler);

private:
    // What one connection carries between its requests.
    struct Exchange {
        PhoneObexRequest Pending;
        // The rest of a body that did not fit one response.
        Bytes Outgoing;
        std::size_t MaxPacket = Packets::ObexPacket::MinMaximumObexPacketSize;
    };

    void Serve(std::shared_ptr<plat::net::IStreamSocket> socket);
    [[nodiscard]] std::shared_ptr<Packets::ObexResponse> Answer(
        const std::shared_ptr<Packets::ObexRequest>& request, Exchange& exchange);
    [[nodiscard]] static std::shared_ptr<Packets::ObexResponse> NextPiece(
        std::shared_ptr<Packets::ObexResponse> response, Exchange& exchange);

    const std::optional<plat::Guid> target_;
    const PhoneObexHandler handler_;
    mutable std::mutex mutex_;
    std::vector<PhoneObexRequest> requests_;
    std::uint32_t nextConnectionId_ = kFirstConnectionId;
};

}  // namespace ObexLib::Testing
