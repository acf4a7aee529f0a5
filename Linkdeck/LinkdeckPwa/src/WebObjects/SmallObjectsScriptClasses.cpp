#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/ActiveDeviceIndicator.h"
#include "LinkdeckPwa/WebObjects/EmojiSelectorProvider.h"
#include "LinkdeckPwa/WebObjects/EnergySaverListener.h"
#include "LinkdeckPwa/WebObjects/Internal/EasterEggs.h"
#include "LinkdeckPwa/WebObjects/MSStoreActions.h"
#include "LinkdeckPwa/WebObjects/RegistryWrapper.h"

namespace LinkdeckPwa {

void RegisterSmallObjectScriptClasses(plat::jsengine::ClassRegistry& registry) {
    using plat::jsengine::ScriptClass;
    using namespace WebObjects;
    ScriptClass<RegistryWrapper>(registry, "LinkdeckPwa.WebObjects.RegistryWrapper")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("RegistryChanged", &RegistryWrapper::add_RegistryChanged, &RegistryWrapper::remove_RegistryChanged)
        .Method("IsFeatureEnabled", &RegistryWrapper::IsFeatureEnabled)
        .Method("Start", &RegistryWrapper::Start);
    using ActiveGet = bool (ActiveDeviceIndicator::*)() const;
    using ActiveSet = void (ActiveDeviceIndicator::*)(bool);
    using IosGet = std::optional<bool> (ActiveDeviceIndicator::*)() const;
    using IosSet = void (ActiveDeviceIndicator::*)(std::optional<bool>);
    ScriptClass<ActiveDeviceIndicator>(registry, "LinkdeckPwa.WebObjects.ActiveDeviceIndicator")
        .DefaultConstructor()
        .Event("ActiveDeviceChanged", &ActiveDeviceIndicator::add_ActiveDeviceChanged,
               &ActiveDeviceIndicator::remove_ActiveDeviceChanged)
        .Property("ActiveDevice", static_cast<ActiveGet>(&ActiveDeviceIndicator::ActiveDevice),
                  static_cast<ActiveSet>(&ActiveDeviceIndicator::ActiveDevice))
        .Property("IsIos", static_cast<IosGet>(&ActiveDeviceIndicator::IsIos),
                  static_cast<IosSet>(&ActiveDeviceIndicator::IsIos))
        .Method("SetActiveDevice", &ActiveDeviceIndicator::SetActiveDevice);
    ScriptClass<EnergySaverListener>(registry, "LinkdeckPwa.WebObjects.EnergySaverListener")
        .DefaultConstructor()
        .Event("EnergySaverChanged", &EnergySaverListener::add_EnergySaverChanged,
               &EnergySaverListener::remove_EnergySaverChanged)
        .Method("IsEnergySaverEnabled", &EnergySaverListener::IsEnergySaverEnabled);
    ScriptClass<EmojiSelectorProvider>(registry, "LinkdeckPwa.WebObjects.EmojiSelectorProvider")
        .DefaultConstructor()
        .Method("ShowEmojiSelector", &EmojiSelectorProvider::ShowEmojiSelector);
    ScriptClass<Internal::EasterEggs>(registry, "LinkdeckPwa.WebObjects.Internal.EasterEggs")
        .DefaultConstructor()
        .Method("LaunchUri", &Internal::EasterEggs::LaunchUri)
        .Method("ReportError", &Internal::EasterEggs::ReportError)
        .Method("ReportException", &Internal::EasterEggs::ReportException)
        .Method("ThrowException", &Internal::EasterEggs::ThrowException);
    ScriptClass<MSStoreActions>(registry, "LinkdeckPwa.WebObjects.MSStoreActions")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("DownloadProgress", &MSStoreActions::add_DownloadProgress, &MSStoreActions::remove_DownloadProgress)
        .Method("CheckForAvailableUpdates", &MSStoreActions::CheckForAvailableUpdates)
        .Method("GetLocalStorage", &MSStoreActions::GetLocalStorage)
        .Method("InitStoreContext", &MSStoreActions::InitStoreContext)
        .Method("ShowAppRating", &MSStoreActions::ShowAppRating)
        .Method("TryUpdate", &MSStoreActions::TryUpdate);
}

}  // namespace LinkdeckPwa
