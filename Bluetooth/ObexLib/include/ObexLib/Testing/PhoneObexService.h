#pragma once

// The phone's side of an OBEX service, for tests: an ObexServer on the phone's end of an
// RFCOMM stream that behaves as a phone's directed OBEX service does.
//
// - CONNECT whose Target is the configured one is answered with the configured Connection Id
//   and a Who header naming the service; any other Target, or none, is refused (Forbidden).
// - GET, PUT and SETPATH need that connection and its Connection Id in their first packet
//   (else Service Unavailable). Each complete operation goes to the handler once: a PUT's body
//   arrives reassembled from all its packets; a GET's reply body is sent in as many CONTINUE
//   packets as the client's packet size needs, the last one ending with End-of-Body.
// - DISCONNECT and ABORT are answered OK and drop the operation in progress.
// - Every received packet is recorded with the code it was answered with, and every
//   operation the handler saw, for assertions.
//
// Threads. Each stream is served on whatever thread completes its reads; the handler runs
// there, one request at a time per stream, never under the service's lock. The records may be
// read from any thread. A stream's session ends when the stream closes or on Stop, which the
// destructor calls; a handler call already running finishes first.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ObexLib/Headers/UtilityIntermediate/ObexTlvHeader.h"
#include "ObexLib/Packets/ObexRequest.h"
#include "ObexLib/Packets/ObexResponse.h"
#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/net/StreamSocket.h"

namespace ObexLib::Testing {

enum class PhoneObexOperation { Get, Put, SetPath };

// One complete operation as the handler sees it.
struct PhoneObexRequest {
    PhoneObexOperation operation = PhoneObexOperation::Get;
    // The first Type, Name and Application Parameters header of the operation, when present
    // (an empty Name is present and empty).
    std::optional<std::string> type;
    std::optional<std::string> name;
    std::optional<Headers::UtilityIntermediate::TlvList> appParameters;
    // PUT: Body and End-of-Body values of every packet, in order.
    Bytes body;
    // SETPATH only.
    Packets::ObexSetPathRequestFlags setPathFlags = Packets::ObexSetPathRequestFlags::NONE;
    // Every header of every packet of the operation, in wire order.
    Packets::HeaderList headers;
};

// What the phone answers to an operation.
struct PhoneObexReply {
    // Sent with the final flag.
    Packets::ObexResponseCode code = Packets::ObexResponseCode::OK;
    // Go out in the first response packet.
    Packets::HeaderList headers;
    // GET only: split over Body headers, the last part in End-of-Body (an empty one on
    // success when there is no body). A PUT's or SETPATH's reply carries no body.
    Bytes body;
};

using PhoneObexHandler = std::function<PhoneObexReply(const PhoneObexRequest&)>;

struct PhoneObexServiceOptions {
    // The Target a CONNECT must name.
    plat::Guid target;
    std::uint32_t connectionId = 1;
    // Announced in the CONNECT response; responses exceed neither it nor the client's size,
    // unless one of them is below OBEX's minimum of 255.
    std::uint16_t maxPacketSize = 0xFFFF;
};

// One received packet and the code it was answered with (final flag included).
struct PhoneObexExchange {
    std::shared_ptr<const Packets::ObexRequest> request;
    Packets::ObexResponseCode answer = Packets::ObexResponseCode::OK;
};

class PhoneObexService final {
public:
    [[nodiscard]] static std::shared_ptr<PhoneObexService> Create(PhoneObexServiceOptions options,
                                                                  PhoneObexHandler handler);
    ~PhoneObexService();
    PhoneObexService(const PhoneObexService&) = delete;
    PhoneObexService& operator=(const PhoneObexService&) = delete;

    // Serves the phone's end of one stream; the task completes when the stream closed or Stop
    // ended it, and fails only for a null stream (ArgumentException). Each stream is its own
    // OBEX session.
    plat::Task<void> Serve(std::shared_ptr<plat::net::IStreamSocket> phoneEnd);

    // Closes every stream being served.
    void Stop();

    [[nodiscard]] std::vector<PhoneObexExchange> Exchanges() const;
    [[nodiscard]] std::vector<PhoneObexRequest> Operations() const;

    struct Shared;
    struct Passkey {};
    PhoneObexService(Passkey, std::shared_ptr<Shared> shared);

private:
    std::shared_ptr<Shared> shared_;
};

// A phone service as the simulated phones offer it: `service` answers with the handler once
// CONNECT names the target; `refusing`, whose Target no PC names, refuses every CONNECT as
// forbidden, for the links a test wants refused.
struct PhoneObexServices {
    std::shared_ptr<PhoneObexService> service;
    std::shared_ptr<PhoneObexService> refusing;

    [[nodiscard]] static PhoneObexServices Create(PhoneObexServiceOptions options,
                                                  PhoneObexHandler handler);
    void Stop() const {
        service->Stop();
        refusing->Stop();
    }
};

// The hold-replies control of a simulated phone's handler, and the count of requests that
// reached it. Safe from any thread.
class PhoneReplyGate {
public:
    // Counts a request, then waits while replies are held.
    void Enter();
    void Hold();
    void Release();
    // Releases for good: nothing waits after it.
    void Stop();
    // Waits up to `deadline` until `count` requests entered.
    [[nodiscard]] bool WaitForRequests(std::size_t count, std::chrono::milliseconds deadline) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::size_t entered_ = 0;
    bool held_ = false;
    bool stopped_ = false;
};

}  // namespace ObexLib::Testing
