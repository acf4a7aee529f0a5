#include <plat/jsengine/ScriptClass.h>

#include "LinkdeckBtPwa/WebObjects/Handsfree/HandsfreeServiceWrapper.h"
#include "WebObjects/Handsfree/HandsfreeScriptClasses.h"

namespace LinkdeckBtPwa::Handsfree {
namespace {

using plat::jsengine::ClassRegistry;
using plat::jsengine::ScriptClass;
using plat::jsengine::ScriptEnum;

void RegisterCallEnums(ClassRegistry& registry) {
    using DadAV::PhoneCallAudioDevice;
    using DadAV::PhoneCallDirection;
    using DadAV::PhoneCallStatus;
    ScriptEnum<PhoneCallStatus>(registry, "DadAV.PhoneCallStatus")
        .Value("Lost", PhoneCallStatus::Lost)
        .Value("Incoming", PhoneCallStatus::Incoming)
        .Value("Dialing", PhoneCallStatus::Dialing)
        .Value("Talking", PhoneCallStatus::Talking)
        .Value("Held", PhoneCallStatus::Held)
        .Value("Ended", PhoneCallStatus::Ended);
    ScriptEnum<PhoneCallDirection>(registry, "DadAV.PhoneCallDirection")
        .Value("Unknown", PhoneCallDirection::Unknown)
        .Value("Incoming", PhoneCallDirection::Incoming)
        .Value("Outgoing", PhoneCallDirection::Outgoing);
    ScriptEnum<PhoneCallAudioDevice>(registry, "DadAV.PhoneCallAudioDevice")
        .Value("Unknown", PhoneCallAudioDevice::Unknown)
        .Value("LocalDevice", PhoneCallAudioDevice::LocalDevice)
        .Value("RemoteDevice", PhoneCallAudioDevice::RemoteDevice);
}

// What the desktop-window events carry; each getter reads the live object under its lock.
void RegisterEngineViews(ClassRegistry& registry) {
    using DadAV::PhoneCallInfo;
    ScriptClass<PhoneCallInfo>(registry, "DadAV.PhoneCallInfo")
        .Property("AudioDevice", &PhoneCallInfo::AudioDevice)
        .Property("CallId", &PhoneCallInfo::CallId)
        .Property("ConferenceCallDisplayName", &PhoneCallInfo::ConferenceCallDisplayName)
        .Property("Direction", &PhoneCallInfo::Direction)
        .Property("DisplayName", &PhoneCallInfo::DisplayName)
        .Property("InConference", &PhoneCallInfo::InConference)
        .Property("IsHoldSupported", &PhoneCallInfo::IsHoldSupported)
        .Property("IsMuted", &PhoneCallInfo::IsMuted)
        .Property("PhoneNumber", &PhoneCallInfo::PhoneNumber)
        .Property("PhotoPath", &PhoneCallInfo::PhotoPath)
        .Property("Status", &PhoneCallInfo::Status);
    using DadAV::HandsfreeError;
    ScriptClass<HandsfreeError>(registry, "DadAV.HandsfreeError")
        .Property("popup", &HandsfreeError::popup)
        .Property("text", &HandsfreeError::text)
        .Property("title", &HandsfreeError::title);
}

void RegisterCallExArgs(ClassRegistry& registry) {
    ScriptClass<CallExArgs>(registry, "LinkdeckBtPwa.Handsfree.CallExArgs")
        .Property("AudioDevice", &CallExArgs::AudioDevice)
        .Property("CallId", &CallExArgs::CallId)
        .Property("ConferenceCallDisplayName", &CallExArgs::ConferenceCallDisplayName)
        .Property("Direction", &CallExArgs::Direction)
        .Property("DisplayName", &CallExArgs::DisplayName)
        .Property("InConference", &CallExArgs::InConference)
        .Property("IsHoldSupported", &CallExArgs::IsHoldSupported)
        .Property("IsMuted", &CallExArgs::IsMuted)
        .Property("PhoneNumber", &CallExArgs::PhoneNumber)
        .Property("PhotoPath", &CallExArgs::PhotoPath)
        .Property("StartTime", &CallExArgs::StartTime)
        .Property("Status", &CallExArgs::Status);
}

void RegisterWrapper(ClassRegistry& registry) {
    using W = HandsfreeServiceWrapper;
    // Not constructible: the dictionary hands out the one instance its factory initialised.
    ScriptClass<W>(registry, "LinkdeckBtPwa.Handsfree.HandsfreeServiceWrapper")
        .Implements<IConnectableService>()
        .Implements<CommonComponent::ISubscribable>()
        .Method("AcceptCall", &W::AcceptCall)
        .Method("Audio", &W::Audio)
        .Method("DeclineCall", &W::DeclineCall)
        .Method("Dial", &W::Dial)
        .Method("DoConnect", &W::DoConnect)
        .Method("DoDisconnect", &W::DoDisconnect)
        .Method("EnableRejectWithSms", &W::EnableRejectWithSms)
        .Method("EnumCalls", &W::EnumCalls)
        .Method("GetConnectionState", &W::GetConnectionState)
        .Method("HangupCall", &W::HangupCall)
        .Method("Hangup", &W::Hangup)
        .Method("Hold", &W::Hold)
        .Method("Init", static_cast<void (W::*)(const plat::jsengine::ScriptAny&)>(&W::Init))
        .Method("Keypad", &W::Keypad)
        .Method("Mute", &W::Mute)
        .Method("SetCallerInfo", &W::SetCallerInfo)
        .Method("SetError", &W::SetError)
        .Method("ShowConnecting", &W::ShowConnecting)
        .Method("Close", &W::Dispose)
        .Method("OnNewCall", &W::OnNewCall)
        .Method("OnDismissedWithMessageCall", &W::OnDismissedWithMessageCall)
        .Method("OnIncomingCall", &W::OnIncomingCall)
        .Method("OnPhoneCallActivated", &W::OnPhoneCallActivated)
        .Event("CallExStatusChanged", &W::CallExStatusChanged)
        .Event("ConnectClicked", &W::ConnectClicked)
        .Event("ConnectionError", &W::ConnectionError)
        .Event("ConnectionStateMessage", &W::ConnectionStateMessage)
        .Event("DisconnectClicked", &W::DisconnectClicked)
        .Event("FrameworkCrashed", &W::FrameworkCrashed)
        .Event("NewCallEx", &W::NewCallEx)
        .Event("NewPhoneCall", &W::NewPhoneCall)
        .Event("ShowConnectionState", &W::ShowConnectionState)
        .Event("UpdatePhoneCall", &W::UpdatePhoneCall)
        .Event("CallerInfoReceived", &W::add_CallerInfoReceived, &W::remove_CallerInfoReceived);
}

}  // namespace

void RegisterHandsfreeScriptClasses(ClassRegistry& registry) {
    RegisterCallEnums(registry);
    RegisterEngineViews(registry);
    RegisterCallExArgs(registry);
    RegisterWrapper(registry);
}

}  // namespace LinkdeckBtPwa::Handsfree
