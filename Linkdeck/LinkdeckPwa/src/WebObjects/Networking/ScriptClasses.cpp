// The networking objects as script sees them.

#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/InternetConnectedListener.h"
#include "LinkdeckPwa/WebObjects/NetworkInformationProvider.h"
#include "LinkdeckPwa/WebObjects/NetworkInformationWrapper.h"
#include "LinkdeckPwa/WebObjects/Networking/CookieLogger.h"
#include "LinkdeckPwa/WebObjects/Networking/WebSocket.h"
#include "LinkdeckPwa/WebObjects/Networking/WifiController.h"
#include "LinkdeckPwa/WebObjects/Networking/XMLHttpRequest.h"

// A response body reaches script as null, a string, or a Uint8Array.
template <>
struct plat::jsengine::Converter<LinkdeckPwa::WebObjects::Networking::XMLHttpRequest::ResponseValue> {
    using Value = LinkdeckPwa::WebObjects::Networking::XMLHttpRequest::ResponseValue;
    // Each alternative goes to the converter that already exists for its type, so an empty string
    // arrives as an empty string and not as null. ToScript alone is enough here because Response
    // is registered without a setter.
    static JSValueRef ToScript(JSContextRef ctx, const Value& value) {
        // get_if gives a null pointer when another alternative is held, where std::get would
        // throw.
        if (const auto* text = std::get_if<std::string>(&value)) {
            return Converter<std::string>::ToScript(ctx, *text);
        }
        // Bodies that XMLHttpRequest stores as bytes, such as one sent as image/png, take this
        // branch.
        if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) {
            return Converter<std::vector<std::uint8_t>>::ToScript(ctx, *bytes);
        }
        // A further alternative added to ResponseValue would also end up here as null, with no
        // compile error to point it out.
        return JSValueMakeNull(ctx);
    }
};

namespace LinkdeckPwa {

using plat::jsengine::ScriptClass;
using plat::jsengine::ScriptEnum;
using namespace WebObjects::Networking;

namespace {

// The PC's network: the internet profile's Wi-Fi, Wi-Fi names and the internet trigger.
void RegisterNetworkInformationScriptClasses(plat::jsengine::ClassRegistry& registry) {
    using WebObjects::NetworkInformationWrapper;
    using Info = NetworkInformationWrapper;
    using Text = const std::string& (Info::*)() const noexcept;
    using SetText = void (Info::*)(std::string);
    // Getter and setter share one name in this class, so a bare member pointer would be ambiguous;
    // each cast picks the overload by its signature. The noexcept is part of that signature: a
    // cast to a noexcept type stops compiling if the member loses its own noexcept. Text and
    // SetText cover the string properties, the others spell the types out.
    ScriptClass<Info>(registry, "LinkdeckPwa.WebObjects.NetworkInformationWrapper")
        .Factory(&Info::CreateNetworkInformationWrapper)
        .Property("Bssid", static_cast<Text>(&Info::Bssid), static_cast<SetText>(&Info::Bssid))
        .Property("FrequencyKhz", static_cast<std::int32_t (Info::*)() const noexcept>(&Info::FrequencyKhz),
                  static_cast<void (Info::*)(std::int32_t) noexcept>(&Info::FrequencyKhz))
        .Property("InboundMaxBits", static_cast<std::uint64_t (Info::*)() const noexcept>(&Info::InboundMaxBits),
                  static_cast<void (Info::*)(std::uint64_t) noexcept>(&Info::InboundMaxBits))
        .Property("IsWifi", static_cast<bool (Info::*)() const noexcept>(&Info::IsWifi),
                  static_cast<void (Info::*)(bool) noexcept>(&Info::IsWifi))
        .Property("NetworkKind", static_cast<Text>(&Info::NetworkKind), static_cast<SetText>(&Info::NetworkKind))
        .Property("RssidBm", static_cast<double (Info::*)() const noexcept>(&Info::RssidBm),
                  static_cast<void (Info::*)(double) noexcept>(&Info::RssidBm))
        .Property("Ssid", static_cast<Text>(&Info::Ssid), static_cast<SetText>(&Info::Ssid));
    using WebObjects::NetworkInformationProvider;
    // Script gets the constructor without arguments, which uses the platform's current Wi-Fi and
    // network objects. The task's records are instances of the wrapper class registered above.
    ScriptClass<NetworkInformationProvider>(registry, "LinkdeckPwa.WebObjects.NetworkInformationProvider")
        .DefaultConstructor()
        .Method("GetWifiInformation", &NetworkInformationProvider::GetWifiInformation);
    using WebObjects::InternetConnectedListener;
    // Script can add and remove handlers, but OnInternetConnected isn't registered, so raising the
    // event stays with native code.
    ScriptClass<InternetConnectedListener>(registry, "LinkdeckPwa.WebObjects.InternetConnectedListener")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("InternetConnected", &InternetConnectedListener::add_InternetConnected,
               &InternetConnectedListener::remove_InternetConnected);
    // The three methods each return a task for a list of names. The constructor that accepts other
    // platform objects is left out, so script always works on the current ones.
    ScriptClass<WifiController>(registry, "LinkdeckPwa.WebObjects.Networking.WifiController")
        .DefaultConstructor()
        .Method("DiscoverAps", &WifiController::DiscoverAps)
        .Method("GetConnectedAps", &WifiController::GetConnectedAps)
        .Method("GetSavedAps", &WifiController::GetSavedAps);
}

}  // namespace

// The entry point for this group: it fills the registry it is given and keeps nothing itself. A
// networking class that script should see needs its registration here or in the helper called
// first.
void RegisterNetworkingScriptClasses(plat::jsengine::ClassRegistry& registry) {
    RegisterNetworkInformationScriptClasses(registry);
    using Data = MessageEventData;
    // WebSocket creates one of these for each message it hands to Onmessage. The getter returns a
    // reference to the bytes and the setter takes them by value, hence the two casts.
    ScriptClass<Data>(registry, "LinkdeckPwa.WebObjects.Networking.MessageEventData")
        .DefaultConstructor()
        .Property("Data", static_cast<const std::vector<std::uint8_t>& (Data::*)() const noexcept>(
                              &Data::Data),
                  static_cast<void (Data::*)(std::vector<std::uint8_t>)>(&Data::Data));

    using WS = WebSocket;
    using State = WS::ConnectionState;
    // These are the states WebSocket stores while it connects, runs and closes. A state added to
    // the C++ enum needs its own line here to have a name in script.
    ScriptEnum<State>(registry, "LinkdeckPwa.WebObjects.Networking.ConnectionState")
        .Value("Connecting", State::Connecting)
        .Value("Open", State::Open)
        .Value("Closing", State::Closing)
        .Value("Closed", State::Closed);
    // Create and Close are overloaded, so each form is cast and registered separately; Close takes
    // nothing, a code, or a code and a reason. The Create overload that accepts a platform socket
    // isn't registered, which keeps that choice in native code. Handler properties have a getter
    // and a setter under one name and need casts too, while properties given a single accessor are
    // read-only.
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
    // Create stands in for the constructor, which needs a Passkey; it also applies the
    // availability switch, so construction throws until MakeAvailable has run. The four static
    // methods act on state shared by all requests, not on one object. Setters have names of their
    // own here, so no casts are needed.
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

    // LogCookies returns nothing to script; what it finds goes to the log.
    ScriptClass<CookieLogger>(registry, "LinkdeckPwa.WebObjects.Networking.CookieLogger")
        .DefaultConstructor()
        .Method("LogCookies", &CookieLogger::LogCookies);
}

}  // namespace LinkdeckPwa
