#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckBtPwa/IConnectableService.h"
#include "LinkdeckBtPwa/WebObjects/Input/HidServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Input/InputContextWrapper.h"
#include "ScriptAreas.h"

namespace LinkdeckBtPwa {

// Both come through the dictionary, the context as the instance the service resolved.
void RegisterInput(plat::jsengine::ClassRegistry& registry) {
    using plat::jsengine::ScriptClass;
    using WebObjects::Input::HidServiceWrapper;
    using WebObjects::Input::InputContextWrapper;
    ScriptClass<HidServiceWrapper>(registry, "LinkdeckBtPwa.WebObjects.Input.HidServiceWrapper")
        .Implements<CommonComponent::ISubscribable>()
        .Implements<IConnectableService>()
        .Method("PauseConnection", &HidServiceWrapper::PauseConnection)
        .Method("SetConnectionIdleTimeout", &HidServiceWrapper::SetConnectionIdleTimeout);
    using W = InputContextWrapper;
    ScriptClass<W>(registry, "LinkdeckBtPwa.WebObjects.Input.InputContextWrapper")
        .Event("MouseUnlocked", &W::add_MouseUnlocked, &W::remove_MouseUnlocked)
        .Method("SendAbsoluteMouseMove", &W::SendAbsoluteMouseMove)
        .Method("SendKeyDown", &W::SendKeyDown)
        .Method("SendKeyUp", &W::SendKeyUp)
        .Method("SendMouseClickDown", &W::SendMouseClickDown)
        .Method("SendMouseClickUp", &W::SendMouseClickUp)
        .Method("SendPointerDown", &W::SendPointerDown)
        .Method("SendPointerUp", &W::SendPointerUp)
        .Method("SendPointerUpdate", &W::SendPointerUpdate)
        .Method("SendRelativeMouseMove", &W::SendRelativeMouseMove)
        .Method("SendRelativeMouseWheel", &W::SendRelativeMouseWheel)
        .Method("SetDestinationDimensions", &W::SetDestinationDimensions)
        .Method("SetInputRotation", &W::SetInputRotation)
        .Method("SetSourceDimensions", &W::SetSourceDimensions);
}

}  // namespace LinkdeckBtPwa
