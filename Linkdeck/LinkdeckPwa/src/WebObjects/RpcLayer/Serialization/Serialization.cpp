#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Serialization.h"

#include <climits>

#include "plat/Exception.h"
#include "proto_entities/rpc/rpc.pb.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization {

namespace {

void SetPayload(std::string* field, const std::optional<std::vector<std::uint8_t>>& payload) {
    if (payload && !payload->empty()) {
        field->assign(reinterpret_cast<const char*>(payload->data()), payload->size());
    }
}

std::vector<std::uint8_t> PayloadOf(const std::string& field) {
    return {field.begin(), field.end()};
}

RPC::Message ToProto(const Entities::Message& msg) {
    RPC::Message proto;
    if (const auto& closed = msg.Closed()) {
        proto.mutable_closed()->set_reason(static_cast<RPC::Closed_Reason>(closed->Reason()));
    }
    if (const auto& request = msg.Request()) {
        if (!request->Method()) {
            throw plat::ArgumentNullException("The request's Method is not set.");
        }
        auto* out = proto.mutable_request();
        out->set_method(*request->Method());
        out->set_seq(request->Seq());
        SetPayload(out->mutable_payload(), request->Payload());
    }
    if (const auto& response = msg.Response()) {
        if (!response->Error()) {
            throw plat::ArgumentNullException("The response's Error is not set.");
        }
        auto* out = proto.mutable_response();
        out->set_error(*response->Error());
        out->set_ok(response->Ok());
        out->set_seq(response->Seq());
        SetPayload(out->mutable_payload(), response->Payload());
    }
    proto.set_type(static_cast<RPC::Message_Type>(msg.Type()));
    return proto;
}

std::vector<std::uint8_t> Encode(const google::protobuf::MessageLite& proto) {
    const auto size = proto.ByteSizeLong();
    if (size > static_cast<std::size_t>(INT_MAX)) {
        throw plat::ArgumentOutOfRangeException("The message is too large to encode.");
    }
    std::vector<std::uint8_t> bytes(size);
    if (!proto.SerializeToArray(bytes.data(), static_cast<int>(size))) {
        throw plat::InvalidOperationException("The message could not be encoded.");
    }
    return bytes;
}

}  // namespace

// The lock is named after this file.
Serialization::Serialization() : _deserializeLock(std::source_location::current()) {}
Serialization::~Serialization() = default;

plat::Task<std::shared_ptr<Entities::Message>> Serialization::Deserialize(
    std::vector<std::uint8_t> buffer) {
    return _deserializeLock.InvokeWithResultLocked(
        [buffer = std::move(buffer)] { return DeserializeSync(buffer); },
        std::shared_ptr<Entities::Message>{}, "Deserialize");
}

plat::Task<std::shared_ptr<DeserializationResponse>> Serialization::Serialize(
    std::shared_ptr<Entities::Message> msg) {
    return _deserializeLock.InvokeWithResultLocked(
        [msg = std::move(msg)] {
            auto bytes = SerializeSync(msg);
            const auto size = static_cast<std::int32_t>(bytes.size());
            return std::make_shared<DeserializationResponse>(std::move(bytes), size);
        },
        std::shared_ptr<DeserializationResponse>{}, "Serialize");
}

std::int32_t Serialization::CalcRequestSize(const std::string& method,
                                            const std::optional<std::vector<std::uint8_t>>& payload,
                                            std::uint32_t seq) const {
    RPC::Message proto;
    proto.set_type(RPC::Message::REQUEST);
    auto* request = proto.mutable_request();
    request->set_method(method);
    request->set_seq(seq);
    SetPayload(request->mutable_payload(), payload);
    return static_cast<std::int32_t>(proto.ByteSizeLong());
}

std::shared_ptr<Entities::Message> Serialization::CreateRequest(
    std::string method, std::optional<std::vector<std::uint8_t>> payload, std::uint32_t seq) const {
    auto request = std::make_shared<Entities::Request>();
    request->Method(std::move(method));
    request->Payload(std::move(payload));
    request->Seq(seq);
    auto message = std::make_shared<Entities::Message>();
    message->Type(RPC::Message::REQUEST);
    message->Request(std::move(request));
    return message;
}

std::vector<std::uint8_t> Serialization::SerializeSync(const Entities::Message* msg) {
    if (msg == nullptr) {
        throw plat::ArgumentNullException("The message must not be null.");
    }
    return Encode(ToProto(*msg));
}

std::shared_ptr<Entities::Message> Serialization::DeserializeSync(
    std::span<const std::uint8_t> buffer) {
    RPC::Message proto;
    if (buffer.size() > static_cast<std::size_t>(INT_MAX) ||
        !proto.ParseFromArray(buffer.data(), static_cast<int>(buffer.size()))) {
        throw plat::FormatException("The buffer is not a valid RPC message.");
    }
    auto message = std::make_shared<Entities::Message>();
    if (proto.has_closed()) {
        auto closed = std::make_shared<Entities::Closed>();
        closed->Reason(proto.closed().reason());
        message->Closed(std::move(closed));
    }
    if (proto.has_request()) {
        const auto& in = proto.request();
        auto request = std::make_shared<Entities::Request>();
        request->Method(in.method());
        request->Payload(PayloadOf(in.payload()));
        request->Seq(in.seq());
        message->Request(std::move(request));
    }
    if (proto.has_response()) {
        const auto& in = proto.response();
        auto response = std::make_shared<Entities::Response>();
        response->Error(in.error());
        response->Ok(in.ok());
        response->Payload(PayloadOf(in.payload()));
        response->Seq(in.seq());
        message->Response(std::move(response));
    }
    message->Type(proto.type());
    // A qos sub-message has no entity: it reaches script only through the transport.
    return message;
}

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization
