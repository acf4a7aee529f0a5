// The peer transport, the serializer and its entities as script sees them.

#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/PwaPeerTransport.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/DeserializationResponse.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Entities/Closed.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Entities/Message.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Entities/Request.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Entities/Response.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Serialization.h"

namespace LinkdeckPwa {

using plat::jsengine::ScriptClass;
using namespace WebObjects::RpcLayer;
using namespace WebObjects::RpcLayer::Serialization;

namespace {

std::shared_ptr<DeserializationResponse> CreateDeserializationResponse(
    std::vector<std::uint8_t> buffer, std::int32_t size) {
    return std::make_shared<DeserializationResponse>(std::move(buffer), size);
}

void RegisterEntities(plat::jsengine::ClassRegistry& registry) {
    const std::string ns = "LinkdeckPwa.WebObjects.RpcLayer.Serialization.Entities.";
    using Entities::Closed;
    using Entities::Message;
    using Entities::Request;
    using Entities::Response;
    ScriptClass<Closed>(registry, ns + "Closed")
        .DefaultConstructor()
        .Property("Reason", &Closed::Reason, &Closed::Reason);
    ScriptClass<Message>(registry, ns + "Message")
        .DefaultConstructor()
        .Property("Closed", &Message::Closed, &Message::Closed)
        .Property("Request", &Message::Request, &Message::Request)
        .Property("Response", &Message::Response, &Message::Response)
        .Property("Type", &Message::Type, &Message::Type);
    ScriptClass<Request>(registry, ns + "Request")
        .DefaultConstructor()
        .Property("Method", &Request::Method, &Request::Method)
        .Property("Payload", &Request::Payload, &Request::Payload)
        .Property("Seq", &Request::Seq, &Request::Seq);
    ScriptClass<Response>(registry, ns + "Response")
        .DefaultConstructor()
        .Property("Error", &Response::Error, &Response::Error)
        .Property("Ok", &Response::Ok, &Response::Ok)
        .Property("Payload", &Response::Payload, &Response::Payload)
        .Property("Seq", &Response::Seq, &Response::Seq);
}

}  // namespace

void RegisterRpcLayerScriptClasses(plat::jsengine::ClassRegistry& registry) {
    RegisterEntities(registry);
    using Serializer = WebObjects::RpcLayer::Serialization::Serialization;
    ScriptClass<Serializer>(registry, "LinkdeckPwa.WebObjects.RpcLayer.Serialization.Serialization")
        .DefaultConstructor()
        .Method("CalcRequestSize", &Serializer::CalcRequestSize)
        .Method("CreateRequest", &Serializer::CreateRequest)
        .Method("Deserialize", &Serializer::Deserialize)
        .Method("Serialize", &Serializer::Serialize)
        .StaticMethod(
            "SerializeSync",
            static_cast<std::vector<std::uint8_t> (*)(const std::shared_ptr<Entities::Message>&)>(
                &Serializer::SerializeSync))
        .StaticMethod("DeserializeSync", &Serializer::DeserializeSync);
    ScriptClass<DeserializationResponse>(
        registry, "LinkdeckPwa.WebObjects.RpcLayer.Serialization.DeserializationResponse")
        .Factory(&CreateDeserializationResponse)
        .Property("Size", &DeserializationResponse::Size)
        .Method("GetBuffer", &DeserializationResponse::GetBuffer);
    using Transport = RpcTransport::PwaPeerTransport;
    ScriptClass<Transport>(registry,
                           "LinkdeckPwa.WebObjects.RpcLayer.RpcTransport.PwaPeerTransport")
        .Factory(&Transport::Create)
        .Implements<CommonComponent::ISubscribable>()
        .Event("Connected", &Transport::add_Connected, &Transport::remove_Connected)
        .Event("Disconnected", &Transport::add_Disconnected, &Transport::remove_Disconnected)
        .Event("Error", &Transport::add_Error, &Transport::remove_Error)
        .Event("Incoming", &Transport::add_Incoming, &Transport::remove_Incoming)
        .Event("RpcMessage", &Transport::add_RpcMessage, &Transport::remove_RpcMessage)
        .Event("SendBufferChanged", &Transport::add_SendBufferChanged,
               &Transport::remove_SendBufferChanged)
        .Property("CanSend", &Transport::CanSend)
        .Method("Detach", &Transport::Detach)
        .Property("IsConnected", &Transport::IsConnected)
        .Method("Send", &Transport::Send)
        .Method("SerializeAndSend", &Transport::SerializeAndSend)
        .Method("WhenReceiveQueueDrained", &Transport::WhenReceiveQueueDrained);
}

}  // namespace LinkdeckPwa
