#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/OS/AudioStateNotifier.h"
#include "LinkdeckPwa/WebObjects/OS/FocusAssistStateProvider.h"
#include "LinkdeckPwa/WebObjects/OS/SystemEventNotifier.h"
#include "LinkdeckPwa/WebObjects/OS/SystemThemeProvider.h"

namespace LinkdeckPwa {

namespace {
std::string EventName() {
    return WebObjects::OS::SystemEventNotifier::EVENT_NAME;
}
}  // namespace

void RegisterOsScriptClasses(plat::jsengine::ClassRegistry& registry) {
    using plat::jsengine::ScriptClass;
    using namespace WebObjects::OS;
    ScriptClass<SystemEventNotifier>(registry, "LinkdeckPwa.WebObjects.OS.SystemEventNotifier")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("SystemEventDeviceChange", &SystemEventNotifier::add_SystemEventDeviceChange,
               &SystemEventNotifier::remove_SystemEventDeviceChange)
        .Event("SystemEventSessionEnd", &SystemEventNotifier::add_SystemEventSessionEnd,
               &SystemEventNotifier::remove_SystemEventSessionEnd)
        .Event("SystemEventSleep", &SystemEventNotifier::add_SystemEventSleep,
               &SystemEventNotifier::remove_SystemEventSleep)
        .Event("SystemEventWakeup", &SystemEventNotifier::add_SystemEventWakeup,
               &SystemEventNotifier::remove_SystemEventWakeup)
        .Method("SetPipe", &SystemEventNotifier::SetPipe)
        .Method("SystemEventRegistrar", &SystemEventNotifier::SystemEventRegistrar)
        .StaticProperty("EVENT_NAME", &EventName);
    ScriptClass<AudioStateNotifier>(registry, "LinkdeckPwa.WebObjects.OS.AudioStateNotifier")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("AudioStateChanged", &AudioStateNotifier::add_AudioStateChanged,
               &AudioStateNotifier::remove_AudioStateChanged)
        .Event("BtHeadsetPlugged", &AudioStateNotifier::add_BtHeadsetPlugged,
               &AudioStateNotifier::remove_BtHeadsetPlugged)
        .Method("Refresh", &AudioStateNotifier::Refresh)
        .Method("SetPipe", &AudioStateNotifier::SetPipe);
    ScriptClass<FocusAssistStateProvider>(registry, "LinkdeckPwa.WebObjects.OS.FocusAssistStateProvider")
        .DefaultConstructor()
        .Method("GetDetailedState", &FocusAssistStateProvider::GetDetailedState)
        .Method("SetPipe", &FocusAssistStateProvider::SetPipe);
    ScriptClass<FocusAssistArgs>(registry, "LinkdeckPwa.WebObjects.OS.FocusAssistArgs")
        .DefaultConstructor()
        .Property("AppAllowed", &FocusAssistArgs::AppAllowed)
        .Property("CallsAllowed", &FocusAssistArgs::CallsAllowed)
        .Property("Profile", &FocusAssistArgs::Profile);
    ScriptClass<SystemThemeProvider>(registry, "LinkdeckPwa.WebObjects.OS.SystemThemeProvider")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("ThemeChanged", &SystemThemeProvider::add_ThemeChanged, &SystemThemeProvider::remove_ThemeChanged)
        .Method("IsDarkTheme", &SystemThemeProvider::IsDarkTheme);
    plat::jsengine::ScriptEnum<FocusAssistProfile>(registry, "LinkdeckPwa.WebObjects.OS.FocusAssistProfile")
        .Value("NotSupported", FocusAssistProfile::NotSupported)
        .Value("Failed", FocusAssistProfile::Failed)
        .Value("Off", FocusAssistProfile::Off)
        .Value("PriorityOnly", FocusAssistProfile::PriorityOnly)
        .Value("AlarmsOnly", FocusAssistProfile::AlarmsOnly);
}

}  // namespace LinkdeckPwa
