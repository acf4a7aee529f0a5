// The toast and badge objects as script sees them. The two enumerations are declared with the
// other providers.

#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/GenericToastCreator.h"
#include "LinkdeckPwa/WebObjects/NotificationCountUpdater.h"
#include "LinkdeckPwa/WebObjects/ToastActivator.h"
#include "LinkdeckPwa/WebObjects/ToastData.h"

namespace LinkdeckPwa {

using plat::jsengine::ScriptClass;
using namespace WebObjects;

void RegisterToastScriptClasses(plat::jsengine::ClassRegistry& registry) {
    using Creator = GenericToastCreator;
    ScriptClass<Creator>(registry, "LinkdeckPwa.WebObjects.GenericToastCreator")
        .DefaultConstructor()
        .StaticProperty("ARG_ACTIVATION_TYPE", &Creator::ARG_ACTIVATION_TYPE)
        .StaticProperty("ARG_DATA", &Creator::ARG_DATA)
        .StaticProperty("ARG_TOAST_TYPE", &Creator::ARG_TOAST_TYPE)
        .Method("BuildActivationString", &Creator::BuildActivationString)
        .Method("CreateToastCollection", &Creator::CreateToastCollection)
        .Method("RemoveAllToasts", &Creator::RemoveAllToasts)
        .Method("RemoveToast", &Creator::RemoveToast)
        .Method("RemoveToastCollection", &Creator::RemoveToastCollection)
        .Method("ShowToastV3", &Creator::ShowToastV3);

    ScriptClass<ToastData>(registry, "LinkdeckPwa.WebObjects.ToastData")
        .Factory(&ToastData::Create)
        .Property("activationType", &ToastData::get_activationType, &ToastData::put_activationType)
        .Property("data", &ToastData::get_data, &ToastData::put_data)
        .Property("toastType", &ToastData::get_toastType, &ToastData::put_toastType)
        .Property("userInput", &ToastData::get_userInput, &ToastData::put_userInput);

    ScriptClass<ToastActivator>(registry, "LinkdeckPwa.WebObjects.ToastActivator")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("Activated", &ToastActivator::add_Activated, &ToastActivator::remove_Activated);

    using Updater = NotificationCountUpdater;
    ScriptClass<Updater>(registry, "LinkdeckPwa.WebObjects.NotificationCountUpdater")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Event("NotificationCountUpdate", &Updater::add_NotificationCountUpdate,
               &Updater::remove_NotificationCountUpdate)
        .Method("SetBadgeNumber", &Updater::SetBadgeNumber)
        .Method("SetBadgeValue", &Updater::SetBadgeValue)
        .Method("SetNumber", &Updater::SetNumber);
}

}  // namespace LinkdeckPwa
