#include <plat/jsengine/ScriptClass.h>

#include "LinkdeckPwa/Linkdeck.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/App/AppBlockedStateProvider.h"
#include "LinkdeckPwa/WebviewNavigator.h"

namespace LinkdeckPwa {

void RegisterHostScriptClasses(plat::jsengine::ClassRegistry& registry) {
    using plat::jsengine::ScriptClass;
    ScriptClass<Linkdeck>(registry, "LinkdeckPwa.Linkdeck")
        .Factory(&Linkdeck::CreateLinkdeck)
        .Event("OnWebviewLoaded", &Linkdeck::add_OnWebviewLoaded, &Linkdeck::remove_OnWebviewLoaded)
        .Property("Navigator", &Linkdeck::Navigator)
        .Property("WebObjects", &Linkdeck::WebObjects)
        .Method("Start", &Linkdeck::Start)
        .Method("Stop", &Linkdeck::Stop);
    ScriptClass<WebviewNavigator>(registry, "LinkdeckPwa.WebviewNavigator")
        .Factory(&WebviewNavigator::CreateWebviewNavigator)
        .Method("Navigate", &WebviewNavigator::Navigate)
        .Method("NavigateRelative", &WebviewNavigator::NavigateRelative);
    ScriptClass<WebObjects::App::AppBlockedStateProvider>(registry,
                                                          "LinkdeckPwa.WebObjects.App.AppBlockedStateProvider")
        .DefaultConstructor()
        .Property("IsAppBlocked", &WebObjects::App::AppBlockedStateProvider::IsAppBlocked,
                  &WebObjects::App::AppBlockedStateProvider::SetIsAppBlocked);
}

}  // namespace LinkdeckPwa
