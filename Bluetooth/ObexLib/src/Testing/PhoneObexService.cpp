/*
 * Offers an RFCOMM service on a simulated phone, answers OBEX requests from whoever connects and
 * records what was asked. A socket accepted by the phone goes to Serve, which runs an ObexServer
 * over it and routes its requests to Answer. Answer gathers a request that spans several packets,
 * records it, deals with connect and disconnect itself and leaves the rest to the handler, while
 * NextPiece cuts long reply bodies into packets. The state of one connection lives in its own
 * Exchange; the request log and the connection id counter are shared between connections and
 * guarded by mutex_.
 */
#include "ObexLib/Testing/PhoneObexService.h"

#include "ObexLib/CliSrv/Server/ObexServer.h"
#include "ObexLib/CliSrv/Server/ObexServerConnection.h"
#include "ObexLib/Headers/ObexBodyHeaders.h"
#include "ObexLib/Headers/ObexGuidHeaders.h"
#include "ObexLib/Headers/ObexTextHeaders.h"
#include "ObexLib/Headers/ObexTlvHeaders.h"
#include "ObexLib/Headers/ObexUint32Headers.h"
#include "ObexLib/Headers/ObexUnicodeHeaders.h"
#include "plat/TaskCompletionSource.h"

namespace ObexLib::Testing {

using namespace Packets;

namespace {

// A server connection over a socket the phone already accepted.
class AcceptedConnection final : public CliSrv::Server::ObexServerConnection {
public:
    explicit AcceptedConnection(std::shared_ptr<plat::net::IStreamSocket> socket)
        : ObexServerConnection(std::move(socket)) {}
    // The socket is connected before this object exists, so the task is already complete when it
    // is handed back.
    plat::Task<void> WaitForClientAsync() override {
        plat::TaskCompletionSource<void> ready(
            plat::TaskCreationOptions::RunContinuationsAsynchronously);
        ready.SetResult();
        return ready.GetTask();
    }
};

// Adds the body bytes of one packet in header order. Other byte-sequence headers match the search
// too, so the type is checked before anything is copied, and a header without a value adds
// nothing.
void AppendBody(const ObexPacket& packet, Bytes& body) {
    for (const auto& header : packet.FindAllHeaders<Headers::Base::ObexByteSequenceHeader>()) {
        const bool isBody = std::dynamic_pointer_cast<Headers::ObexBodyHeader>(header) ||
                            std::dynamic_pointer_cast<Headers::ObexEndOfBodyHeader>(header);
        if (isBody && header->Value()) {
            body.insert(body.end(), header->Value()->begin(), header->Value()->end());
        }
    }
}

// What the request's headers say, merged into `pending` (a request may span packets).
void Collect(const ObexRequest& request, PhoneObexRequest& pending) {
    // Each packet overwrites the opcode, so a finished request carries that of its last packet,
    // final bit included. The other fields change when their header is present, and the body
    // grows.
    pending.OpCode = request.OpCode();
    if (const auto type = request.FindHeader<Headers::ObexTypeHeader>()) {
        pending.Type = type->Value();
        // The type header carries its terminating NUL on the wire.
        while (!pending.Type.empty() && pending.Type.back() == '\0') {
            pending.Type.pop_back();
        }
    }
    if (const auto name = request.FindHeader<Headers::ObexNameHeader>()) {
        pending.Name = name->Value();
    }
    if (const auto parameters = request.FindHeader<Headers::ObexApplicationParametersHeader>()) {
        if (const auto& raw = parameters->ByteSequenceValue()) {
            pending.ApplicationParameters = *raw;
        }
    }
    if (const auto* setPath = dynamic_cast<const ObexSetPathRequest*>(&request)) {
        pending.SetPathFlags = static_cast<std::int32_t>(setPath->Flags());
    }
    AppendBody(request, pending.Body);
}

}  // namespace

PhoneObexService::PhoneObexService(Passkey, std::optional<plat::Guid> target,
                                   PhoneObexHandler handler)
    : target_(target), handler_(std::move(handler)) {}

plat::Task<std::shared_ptr<PhoneObexService>> PhoneObexService::StartAsync(
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone,
    plat::bluetooth::RfcommServiceId serviceId, std::optional<plat::Guid> target,
    PhoneObexHandler handler) {
    auto service = std::make_shared<PhoneObexService>(Passkey{}, target, std::move(handler));
    std::weak_ptr<PhoneObexService> weak = service;
    // The callback holds a weak reference, so the phone does not keep the service alive. Whoever
    // called StartAsync must hold the returned pointer; once it is gone, new sockets are closed.
    auto offered = phone->OfferRfcomm(std::move(serviceId),
                                      [weak](std::shared_ptr<plat::net::IStreamSocket> socket) {
                                          if (const auto self = weak.lock()) {
                                              self->Serve(std::move(socket));
                                          } else {
                                              socket->Close();
                                          }
                                      });
    co_await offered;
    co_return service;
}

std::vector<PhoneObexRequest> PhoneObexService::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void PhoneObexService::Serve(std::shared_ptr<plat::net::IStreamSocket> socket) {
    auto server = CliSrv::Server::ObexServer::Create(std::make_shared<AcceptedConnection>(socket));
    // Requests of one connection arrive one at a time; a multi-packet PUT or GET collects here.
    auto exchange = std::make_shared<Exchange>();
    std::weak_ptr<PhoneObexService> weak = weak_from_this();
    auto run = server->Run(
        [weak, exchange](std::shared_ptr<ObexRequest> request) -> std::shared_ptr<ObexResponse> {
            const auto self = weak.lock();
            if (!self) {
                return nullptr;
            }
            return self->Answer(request, *exchange);
        });
    // The server keeps itself alive while it runs; the connection ends with the client.
    plat::Detach(std::move(run));
}

// Moves as much of Outgoing as fits into the response. With MaxPacket 1024 and no other headers,
// used is 6 and room 1018, so a 2000-byte body leaves as 1018 bytes with CONTINUE and then 982 as
// end of body. The handler's headers must be added first, because they shrink the room.
std::shared_ptr<ObexResponse> PhoneObexService::NextPiece(std::shared_ptr<ObexResponse> response,
                                                          Exchange& exchange) {
    // Packet header (3 bytes), the body header's own 3, and the headers already present.
    std::size_t used = 6;
    for (const auto& header : response->Headers()) {
        used += header->GetRawData().size();
    }
    const std::size_t room = exchange.MaxPacket > used ? exchange.MaxPacket - used : 0;
    if (exchange.Outgoing.size() <= room) {
        response->AddHeader(
            std::make_shared<Headers::ObexEndOfBodyHeader>(std::exchange(exchange.Outgoing, {})));
        return response;
    }
    const auto cut = exchange.Outgoing.begin() + static_cast<std::ptrdiff_t>(room);
    response->AddHeader(
        std::make_shared<Headers::ObexBodyHeader>(Bytes(exchange.Outgoing.begin(), cut)));
    exchange.Outgoing.erase(exchange.Outgoing.begin(), cut);
    response->SetResponseCode(Final(ObexResponseCode::CONTINUE));
    return response;
}

std::shared_ptr<ObexResponse> PhoneObexService::Answer(const std::shared_ptr<ObexRequest>& request,
                                                       Exchange& exchange) {
    const auto opCode = request->OpCode();
    // An empty Outgoing means no reply is under way, so the same opcode then starts a new request.
    // Packets that fetch further pieces are not logged.
    if (opCode == ObexGetFinalRequest{}.OpCode() && !exchange.Outgoing.empty()) {
        // The client asks for the rest of the body it is receiving.
        return NextPiece(std::make_shared<ObexResponse>(), exchange);
    }
    // Anything else abandons an unfinished reply, so its rest cannot leak into the next answer.
    exchange.Outgoing.clear();
    auto& pending = exchange.Pending;
    Collect(*request, pending);
    // The high bit marks the last packet: 0x02 is a PUT with more to come, 0x82 its end.
    const bool final = (opCode & 0x80) != 0;
    if (!final) {
        // The first packets of a PUT or GET: ask for the rest.
        return std::make_shared<ObexResponse>(Final(ObexResponseCode::CONTINUE));
    }
    // Swapping in a blank request keeps the headers and body of this one out of the next on the
    // same connection.
    auto complete = std::exchange(pending, PhoneObexRequest{});
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(complete);
    }
    if (const auto* connect = dynamic_cast<const ObexConnectRequest*>(request.get())) {
        exchange.MaxPacket = static_cast<std::size_t>(
            std::max(connect->MaximumObexPacketSize(), ObexPacket::MinMaximumObexPacketSize));
        const auto target = request->FindHeader<Headers::ObexTargetHeader>();
        // Without a configured target any client is accepted; otherwise a missing or different
        // Target header is refused.
        const bool accepted = !target_ || (target && target->Value() == *target_);
        auto response = std::make_shared<ObexConnectResponse>(
            Final(accepted ? ObexResponseCode::OK : ObexResponseCode::SERVICE_UNAVAILABLE));
        response->SetMaximumObexPacketSize(0xFFFF);
        if (accepted) {
            std::uint32_t id = 0;
            {
                std::lock_guard lock(mutex_);
                id = nextConnectionId_++;
            }
            response->AddHeader(std::make_shared<Headers::ObexConnectionIdHeader>(id));
            if (target_) {
                response->AddHeader(std::make_shared<Headers::ObexWhoHeader>(*target_));
            }
        }
        return response;
    }
    if (opCode == ObexDisconnectRequest{}.OpCode()) {
        return std::make_shared<ObexResponse>();
    }
    // Called without mutex_ held, so the handler may itself call Requests().
    auto answer = handler_ ? handler_(complete) : PhoneObexAnswer{};
    auto response = std::make_shared<ObexResponse>(answer.Code);
    for (auto& header : answer.Headers) {
        response->AddHeader(std::move(header));
    }
    if (answer.Body.empty()) {
        return response;
    }
    exchange.Outgoing = std::move(answer.Body);
    return NextPiece(std::move(response), exchange);
}

}  // namespace ObexLib::Testing
