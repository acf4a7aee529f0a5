// The networking objects as script sees them.

#include <plat/jsengine/ScriptClass.h>

#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/Networking/CookieLogger.h"
#include "LinkdeckPwa/WebObjects/Networking/WebSocket.h"
#include "LinkdeckPwa/WebObjects/Networking/XMLHttpRequest.h"

// A response body reaches script as null, a string, or a Uint8Array.
template <>
struct plat::jsengine::Converter<LinkdeckPwa::WebObjects::Networking::XMLHttpRequest::ResponseValue> {
    using Value = LinkdeckPwa::WebObjects::Networking::XMLHttpRequest::ResponseValue;
    static JSValueRef ToScript(JSContextRef ctx, const Value& value) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            return Converter<std::string>::ToScript(ctx, *text);
        }
        if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) {
            return Converter<std::vector<std::uint8_t>>::ToScript(ctx, *bytes);
        }
        return JSValueMakeNull(ctx);
    }
};

namespace LinkdeckPwa {

using plat::jsengine::ScriptClass;
using plat::jsengine::ScriptEnum;
using namespace WebObjects::Networking;

void RegisterNetworkingScriptClasses(plat::jsengine::ClassRegistry& registry) {
    using Data = MessageEventData;
    ScriptClass<Data>(registry, "LinkdeckPwa.WebObjects.Networking.MessageEventData")
        .DefaultConstructor()
        .Property("Data", static_cast<const std::vector<std::uint8_t>& (Data::*)() const noexcept>(
                              &Data::Data),
                  static_cast<void (Data::*)(std::vector<std::uint8_t>)>(&Data::Data));

    using WS = WebSocket;
    using State = WS::ConnectionState;
    ScriptEnum<State>(registry, "LinkdeckPwa.WebObjects.Networking.ConnectionState")
        .Value("Connecting", State::Connecting)
        .Value("Open", State::Open)
        .Value("Closing", State::Closing)
        .Value("Closed", State::Closed);
    ScriptClass<WS>(registry, "LinkdeckPwa.WebObjects.Networking.WebSocket")
        .Factory(static_cast<std::shared_ptr<WS> (*)(std::string)>(&WS::Create))
        .Factory(static_cast<std::shared_ptr<WS> (*)(std::string, const std::vector<std::string>&)>(
            &WS::Create))
        .StaticMethod("SetLocation", &WS::SetLocation)
        .Method("Close", static_cast<void (WS::*)()>(&WS::Close))
        .Method("Close", static_cast<void (WS::*)(std::uint16_t)>(&WS::Close))
        .Method("Close", static_cast<void (WS::*)(std::uint16_t, const std::string&)>(&WS::Close))
        .Property("BinaryType", &WS::BinaryType)
        .Property("BufferedAmount", &WS::BufferedAmount)
        .Property("Onclose", static_cast<WebSocketEventHandler (WS::*)() const>(&WS::Onclose),
                  static_cast<void (WS::*)(WebSocketEventHandler)>(&WS::Onclose))
        .Property("Oneror", static_cast<WebSocketErrorEventHandler (WS::*)() const>(&WS::Oneror),
                  static_cast<void (WS::*)(WebSocketErrorEventHandler)>(&WS::Oneror))
        .Property("Onmessage",
                  static_cast<WebSocketMessageEventHandler (WS::*)() const>(&WS::Onmessage),
                  static_cast<void (WS::*)(WebSocketMessageEventHandler)>(&WS::Onmessage))
        .Property("Onopen", static_cast<WebSocketEventHandler (WS::*)() const>(&WS::Onopen),
                  static_cast<void (WS::*)(WebSocketEventHandler)>(&WS::Onopen))
        .Property("Protocol", &WS::Protocol)
        .Property("ReadyState", &WS::ReadyState)
        .Property("Url", &WS::Url)
        .Method("Send", &WS::Send);

    using XHR = XMLHttpRequest;
    ScriptClass<XHR>(registry, "LinkdeckPwa.WebObjects.Networking.XMLHttpRequest")
        .DefaultConstructor(&XHR::Create)
        .StaticMethod("MakeAvailable", &XHR::MakeAvailable)
        .StaticMethod("MakeUnavailable", &XHR::MakeUnavailable)
        .StaticMethod("SetHttpClientProvider", &XHR::SetHttpClientProvider)
        .StaticMethod("SetLocation", &XHR::SetLocation)
        .Method("GetAllResponseHeaders", &XHR::GetAllResponseHeaders)
        .Method("GetResponseHeader", &XHR::GetResponseHeader)
        .Method("Open", &XHR::Open)
        .Property("Onreadystatechange", &XHR::Onreadystatechange, &XHR::SetOnreadystatechange)
        .Property("ReadyState", &XHR::ReadyState)
        .Property("Response", &XHR::Response)
        .Property("ResponseText", &XHR::ResponseText)
        .Property("ResponseType", &XHR::ResponseType, &XHR::SetResponseType)
        .Method("Send", &XHR::Send)
        .Method("SetRequestHeader", &XHR::SetRequestHeader)
        .Property("Status", &XHR::Status)
        .Property("StatusText", &XHR::StatusText)
        .Property("WithCredentials", &XHR::WithCredentials, &XHR::SetWithCredentials);

    ScriptClass<CookieLogger>(registry, "LinkdeckPwa.WebObjects.Networking.CookieLogger")
        .DefaultConstructor()
        .Method("LogCookies", &CookieLogger::LogCookies);
}

}  // namespace LinkdeckPwa
