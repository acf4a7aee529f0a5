#pragma once

#include <plat/jsengine/ClassRegistry.h>

namespace LinkdeckBtPwa::Handsfree {

// The hands-free web object, its call snapshot, the call enumerations and the read-only
// views of the engine's call and error objects. Needs the connection contract's group.
void RegisterHandsfreeScriptClasses(plat::jsengine::ClassRegistry& registry);

}  // namespace LinkdeckBtPwa::Handsfree
