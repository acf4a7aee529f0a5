#pragma once

// The web objects as script sees them. Call once before any engine initialises their
// namespaces; later calls do nothing.

#include <plat/jsengine/ClassRegistry.h>

namespace LinkdeckPwa {

void RegisterScriptClasses(plat::jsengine::ClassRegistry& registry);

// One declaration file per area.
void RegisterWebRtcScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterRpcLayerScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterHostScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterBasicsScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterProviderScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterConfigScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterAppScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterLocalStorageScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterLocalCacheScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterCryptoScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterDiskScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterContainerScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterOsScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterSmallObjectScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterNetworkingScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterToastScriptClasses(plat::jsengine::ClassRegistry& registry);
void RegisterPushScriptClasses(plat::jsengine::ClassRegistry& registry);

}  // namespace LinkdeckPwa
