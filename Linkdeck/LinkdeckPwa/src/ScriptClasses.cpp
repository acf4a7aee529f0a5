#include "LinkdeckPwa/ScriptClasses.h"

#include <mutex>

#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"

namespace LinkdeckPwa {

void RegisterScriptClasses(plat::jsengine::ClassRegistry& registry) {
    // The registry refuses a second declaration, and both the page's host and the background
    // script host ask for the classes.
    static std::once_flag once;
    std::call_once(once, [&registry] {
        plat::jsengine::ScriptInterface<CommonComponent::ISubscribable>(
            registry, "CommonComponent.ISubscribable")
            .Property("IsInvocable", &CommonComponent::ISubscribable::IsInvocable,
                      &CommonComponent::ISubscribable::SetIsInvocable);
        RegisterWebRtcScriptClasses(registry);
        RegisterRpcLayerScriptClasses(registry);
        RegisterHostScriptClasses(registry);
        RegisterBasicsScriptClasses(registry);
        RegisterProviderScriptClasses(registry);
        RegisterConfigScriptClasses(registry);
        RegisterAppScriptClasses(registry);
        RegisterLocalStorageScriptClasses(registry);
        RegisterLocalCacheScriptClasses(registry);
        RegisterCryptoScriptClasses(registry);
        RegisterDiskScriptClasses(registry);
        RegisterContainerScriptClasses(registry);
        RegisterOsScriptClasses(registry);
        RegisterSmallObjectScriptClasses(registry);
        RegisterNetworkingScriptClasses(registry);
        RegisterToastScriptClasses(registry);
        RegisterPushScriptClasses(registry);
    });
}

}  // namespace LinkdeckPwa
