#include "ObexLib/Testing/PhoneObexService.h"

#include <algorithm>
#include <mutex>

#include "Common/Logging/Logger.h"
#include "ObexLib/CliSrv/Server/ObexServer.h"
#include "ObexLib/Headers/ObexHeaders.h"
#include "ObexLib/Testing/AcceptedServerConnection.h"

namespace ObexLib::Testing {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using Packets::HeaderList;
using Packets::ObexRequest;
using Packets::ObexResponse;
using Packets::ObexResponseCode;

namespace {

constexpr std::size_t kPacketPrefix = 3;  // code and length
constexpr std::size_t kBodyPrefix = 3;    // id and length of a Body or End-of-Body header

[[nodiscard]] bool IsSuccess(ObexResponseCode code) {
    const auto plain = static_cast<std::int32_t>(code) & 0x7F;
    return plain >= 0x20 && plain < 0x30;
}

[[nodiscard]] std::size_t EncodedSize(const HeaderList& headers) {
    std::size_t size = 0;
    for (const auto& header : headers) {
        size += header->RawData().size();
    }
    return size;
}

[[nodiscard]] std::shared_ptr<ObexResponse> Respond(ObexResponseCode code,
                                                    HeaderList headers = {}) {
    auto response = std::make_shared<ObexResponse>(Packets::Final(code));
    if (!headers.empty()) {
        response->SetHeaders(std::move(headers));
    }
    return response;
}

// A GET reply as the response packets that carry it, none longer than `limit`: the reply's
// headers in the first, the body over CONTINUE packets, the last part under the reply's code.
[[nodiscard]] std::vector<std::shared_ptr<ObexResponse>> GetReplyPackets(
    const PhoneObexReply& reply, std::size_t limit) {
    if (kPacketPrefix + EncodedSize(reply.headers) > limit) {
        throw plat::ArgumentException("The reply's headers do not fit in one response packet.");
    }
    std::vector<std::shared_ptr<ObexResponse>> packets;
    std::size_t offset = 0;
    HeaderList headers = reply.headers;
    for (;;) {
        const auto used = kPacketPrefix + EncodedSize(headers) + kBodyPrefix;
        const auto room = limit > used ? limit - used : 0;
        const auto remaining = reply.body.size() - offset;
        const auto begin = reply.body.begin() + static_cast<std::ptrdiff_t>(offset);
        if (remaining <= room) {
            if (remaining > 0 || IsSuccess(reply.code)) {
                headers.push_back(
                    std::make_shared<Headers::ObexEndOfBodyHeader>(Bytes(begin, reply.body.end())));
            }
            packets.push_back(Respond(reply.code, std::move(headers)));
            return packets;
        }
        if (room > 0) {
            headers.push_back(std::make_shared<Headers::ObexBodyHeader>(
                Bytes(begin, begin + static_cast<std::ptrdiff_t>(room))));
        }
        packets.push_back(Respond(ObexResponseCode::CONTINUE, std::exchange(headers, {})));
        offset += room;
    }
}

// The operation a request packet belongs to; none for the session-level ones.
[[nodiscard]] std::optional<PhoneObexOperation> OperationOf(std::uint8_t opCode) {
    switch (opCode) {
        case Packets::ObexGetRequest::OP_CODE:
        case Packets::ObexGetFinalRequest::OP_CODE:
            return PhoneObexOperation::Get;
        case Packets::ObexPutRequest::OP_CODE:
        case Packets::ObexPutFinalRequest::OP_CODE:
            return PhoneObexOperation::Put;
        case Packets::ObexSetPathRequest::OP_CODE:
            return PhoneObexOperation::SetPath;
        default:
            return std::nullopt;
    }
}

[[nodiscard]] bool IsFinal(std::uint8_t opCode) {
    return (opCode & 0x80) != 0;
}

}  // namespace

struct PhoneObexService::Shared {
    Shared(PhoneObexServiceOptions options, PhoneObexHandler handler)
        : options(std::move(options)), handler(std::move(handler)) {}

    void Record(PhoneObexExchange exchange) {
        std::lock_guard lock(mutex);
        exchanges.push_back(std::move(exchange));
    }
    void Record(const PhoneObexRequest& operation) {
        std::lock_guard lock(mutex);
        operations.push_back(operation);
    }
    void Add(const std::shared_ptr<Io::IObexServerConnection>& connection) {
        std::lock_guard lock(mutex);
        live.push_back(connection);
    }
    void Remove(const std::shared_ptr<Io::IObexServerConnection>& connection) {
        std::lock_guard lock(mutex);
        std::erase(live, connection);
    }

    const PhoneObexServiceOptions options;
    const PhoneObexHandler handler;
    mutable std::mutex mutex;  // guards the records and `live`
    std::vector<PhoneObexExchange> exchanges;
    std::vector<PhoneObexRequest> operations;
    std::vector<std::shared_ptr<Io::IObexServerConnection>> live;
};

namespace {

// The OBEX state of one stream. The server hands it one request at a time, so it needs no
// lock of its own.
class PhoneObexSession final {
public:
    explicit PhoneObexSession(std::shared_ptr<PhoneObexService::Shared> shared)
        : shared_(std::move(shared)) {}

    [[nodiscard]] std::shared_ptr<ObexResponse> Answer(
        const std::shared_ptr<ObexRequest>& request) {
        std::shared_ptr<ObexResponse> response;
        try {
            response = Dispatch(*request);
        } catch (const std::exception& error) {
            // Headers whose values do not decode (a malformed Target or parameter list).
            Logger::Log(level_enum::warn,
                        std::string("Refusing a malformed request: ") + error.what());
            Reset();
            response = Respond(ObexResponseCode::BAD_REQUEST);
        }
        shared_->Record(PhoneObexExchange{request, response->ResponseCode()});
        return response;
    }

private:
    [[nodiscard]] std::shared_ptr<ObexResponse> Dispatch(const ObexRequest& request) {
        const auto opCode = request.OpCode();
        if (opCode == Packets::ObexConnectRequest::OP_CODE) {
            Reset();
            return Connect(dynamic_cast<const Packets::ObexConnectRequest&>(request));
        }
        if (opCode == Packets::ObexDisconnectRequest::OP_CODE) {
            Reset();
            connected_ = false;
            return Respond(ObexResponseCode::OK);
        }
        if (opCode == Packets::ObexAbortRequest::OP_CODE) {
            Reset();
            return Respond(ObexResponseCode::OK);
        }
        const auto operation = OperationOf(opCode);
        if (!operation) {
            Reset();
            return Respond(ObexResponseCode::NOT_IMPLEMENTED);
        }
        if (!outgoing_.empty()) {
            if (opCode == Packets::ObexGetFinalRequest::OP_CODE) {
                return NextOutgoing();
            }
            // Another request abandons the rest of the GET reply.
            outgoing_.clear();
        }
        if (pending_ && pending_->operation != *operation) {
            pending_.reset();
        }
        if (!pending_) {
            if (!connected_ || !CarriesOurConnectionId(request)) {
                return Respond(ObexResponseCode::SERVICE_UNAVAILABLE);
            }
            pending_.emplace();
            pending_->operation = *operation;
        }
        Collect(request);
        if (!IsFinal(opCode)) {
            return Respond(ObexResponseCode::CONTINUE);
        }
        auto complete = std::move(*pending_);
        pending_.reset();
        return Complete(complete);
    }

    [[nodiscard]] std::shared_ptr<ObexResponse> Connect(
        const Packets::ObexConnectRequest& request) {
        const auto& options = shared_->options;
        const auto target = request.FindHeader<Headers::ObexTargetHeader>();
        connected_ = target && target->Value() == options.target;
        auto response = std::make_shared<Packets::ObexConnectResponse>(
            Packets::Final(connected_ ? ObexResponseCode::OK : ObexResponseCode::FORBIDDEN));
        response->SetMaximumObexPacketSize(options.maxPacketSize);
        if (connected_) {
            // OBEX's smallest packet is the floor, so a tiny size cannot stall a reply.
            packetLimit_ = std::max<std::size_t>(
                Packets::ObexPacket::MinMaximumObexPacketSize,
                std::min<std::size_t>(options.maxPacketSize,
                                      static_cast<std::size_t>(std::max(
                                          request.MaximumObexPacketSize(), std::int32_t{0}))));
            response->SetHeaders(
                {std::make_shared<Headers::ObexConnectionIdHeader>(options.connectionId),
                 std::make_shared<Headers::ObexWhoHeader>(options.target)});
        }
        return response;
    }

    [[nodiscard]] bool CarriesOurConnectionId(const ObexRequest& request) const {
        const auto id = request.FindHeader<Headers::ObexConnectionIdHeader>();
        return id && id->Value() == shared_->options.connectionId;
    }

    void Collect(const ObexRequest& request) {
        auto& operation = *pending_;
        for (const auto& header : request.Headers()) {
            operation.headers.push_back(header);
            if (const auto type = std::dynamic_pointer_cast<Headers::ObexTypeHeader>(header);
                type && !operation.type) {
                operation.type = type->Value();
            } else if (const auto name = std::dynamic_pointer_cast<Headers::ObexNameHeader>(header);
                       name && !operation.name) {
                operation.name = name->Value().value_or(std::string());
            } else if (const auto parameters =
                           std::dynamic_pointer_cast<Headers::ObexApplicationParametersHeader>(
                               header);
                       parameters && !operation.appParameters) {
                operation.appParameters = parameters->Value();
            } else if (header->Id() == Headers::Base::ObexHeaderId::BODY_HEADER ||
                       header->Id() == Headers::Base::ObexHeaderId::END_OF_BODY_HEADER) {
                const auto& part =
                    static_cast<const Headers::Base::ObexByteSequenceHeader&>(*header).Value();
                if (part) {
                    operation.body.insert(operation.body.end(), part->begin(), part->end());
                }
            }
        }
        if (const auto* setPath = dynamic_cast<const Packets::ObexSetPathRequest*>(&request)) {
            operation.setPathFlags = setPath->Flags();
        }
    }

    [[nodiscard]] std::shared_ptr<ObexResponse> Complete(const PhoneObexRequest& operation) {
        shared_->Record(operation);
        PhoneObexReply reply;
        try {
            reply = shared_->handler(operation);
        } catch (const std::exception& error) {
            Logger::Log(level_enum::err, std::string("The test handler failed: ") + error.what());
            return Respond(ObexResponseCode::INTERNAL_SERVER_ERROR);
        }
        if (operation.operation != PhoneObexOperation::Get) {
            return Respond(reply.code, std::move(reply.headers));
        }
        auto packets = GetReplyPackets(reply, packetLimit_);
        outgoing_.assign(std::make_move_iterator(packets.begin()),
                         std::make_move_iterator(packets.end()));
        return NextOutgoing();
    }

    [[nodiscard]] std::shared_ptr<ObexResponse> NextOutgoing() {
        auto next = std::move(outgoing_.front());
        outgoing_.erase(outgoing_.begin());
        return next;
    }

    void Reset() {
        pending_.reset();
        outgoing_.clear();
    }

    const std::shared_ptr<PhoneObexService::Shared> shared_;
    bool connected_ = false;
    std::size_t packetLimit_ = Packets::ObexPacket::MinMaximumObexPacketSize;
    std::optional<PhoneObexRequest> pending_;
    std::vector<std::shared_ptr<ObexResponse>> outgoing_;
};

}  // namespace

std::shared_ptr<PhoneObexService> PhoneObexService::Create(PhoneObexServiceOptions options,
                                                           PhoneObexHandler handler) {
    return std::make_shared<PhoneObexService>(
        Passkey{}, std::make_shared<Shared>(std::move(options), std::move(handler)));
}

PhoneObexService::PhoneObexService(Passkey, std::shared_ptr<Shared> shared)
    : shared_(std::move(shared)) {}

PhoneObexService::~PhoneObexService() {
    Stop();
}

plat::Task<void> PhoneObexService::Serve(std::shared_ptr<plat::net::IStreamSocket> phoneEnd) {
    if (!phoneEnd) {
        throw plat::ArgumentException("The phone's end of the stream is missing.");
    }
    const auto shared = shared_;
    const auto connection = std::make_shared<AcceptedServerConnection>(std::move(phoneEnd));
    shared->Add(connection);
    const auto session = std::make_shared<PhoneObexSession>(shared);
    const auto server = CliSrv::Server::ObexServer::Create(connection);
    auto answer = [session](std::shared_ptr<ObexRequest> request) {
        return session->Answer(request);
    };
    try {
        co_await server->Run(std::move(answer)).ConfigureAwait(false);
    } catch (const std::exception& error) {
        Logger::Log(level_enum::warn, std::string("Serving ended: ") + error.what());
    }
    shared->Remove(connection);
    connection->Dispose();
}

void PhoneObexService::Stop() {
    std::vector<std::shared_ptr<Io::IObexServerConnection>> live;
    {
        std::lock_guard lock(shared_->mutex);
        live = shared_->live;
    }
    for (const auto& connection : live) {
        connection->Dispose();
    }
}

std::vector<PhoneObexExchange> PhoneObexService::Exchanges() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->exchanges;
}

std::vector<PhoneObexRequest> PhoneObexService::Operations() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->operations;
}

PhoneObexServices PhoneObexServices::Create(PhoneObexServiceOptions options,
                                            PhoneObexHandler handler) {
    PhoneObexServices services;
    PhoneObexServiceOptions refusing = options;
    refusing.target = plat::Guid::Parse("00000000-0000-0000-0000-000000000001");
    services.service = PhoneObexService::Create(std::move(options), std::move(handler));
    services.refusing = PhoneObexService::Create(refusing, [](const PhoneObexRequest&) {
        PhoneObexReply reply;
        reply.code = Packets::ObexResponseCode::FORBIDDEN;
        return reply;
    });
    return services;
}

void PhoneReplyGate::Enter() {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_ || stopped_; });
}

void PhoneReplyGate::Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void PhoneReplyGate::Release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

void PhoneReplyGate::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        held_ = false;
    }
    changed_.notify_all();
}

bool PhoneReplyGate::WaitForRequests(std::size_t count, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return entered_ >= count; });
}

}  // namespace ObexLib::Testing
