#pragma once

// The Bluetooth web objects as script sees them. Call once before any engine initialises their
// namespaces; later calls do nothing. The CommonComponent.ISubscribable group is declared here
// when no other library has declared it.

#include <plat/jsengine/ClassRegistry.h>

namespace LinkdeckBtPwa {

void RegisterScriptClasses(plat::jsengine::ClassRegistry& registry);

}  // namespace LinkdeckBtPwa
