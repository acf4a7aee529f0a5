// The local cache, its sub-caches and items as script sees them.

#include <plat/jsengine/ScriptClass.h>

#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/LocalCache/LocalCache.h"

namespace LinkdeckPwa {

using namespace WebObjects::LocalCache;
using plat::jsengine::ScriptClass;

// The names given here are the ones script uses, so changing one breaks callers even though the
// C++ still compiles.
void RegisterLocalCacheScriptClasses(plat::jsengine::ClassRegistry& registry) {
    const std::string ns = "LinkdeckPwa.WebObjects.LocalCache.";
    // Lists the states by name; a new CacheState value has to be added here before script can
    // refer to it by name.
    plat::jsengine::ScriptEnum<CacheState>(registry, ns + "CacheState")
        .Value("Uninitialized", CacheState::Uninitialized)
        .Value("Initialized", CacheState::Initialized)
        .Value("Finalized", CacheState::Finalized);
    // Each property is bound to a getter and setter pair, not to the field itself.
    ScriptClass<CacheItem>(registry, ns + "CacheItem")
        .DefaultConstructor()
        .Property("ByteArrValue", &CacheItem::GetByteArrValue, &CacheItem::SetByteArrValue)
        .Property("Headers", &CacheItem::GetHeaders, &CacheItem::SetHeaders)
        .Property("StringValue", &CacheItem::GetStringValue, &CacheItem::SetStringValue)
        .Property("Type", &CacheItem::GetType, &CacheItem::SetType);
    // Script creates it through Create, as it needs an id and a cipher. Delete is static, so an id
    // can be emptied without opening it.
    ScriptClass<AllocatedCache>(registry, ns + "AllocatedCache")
        .Factory(&AllocatedCache::Create)
        .Method("GetItem", &AllocatedCache::GetItem)
        .Method("SetBinaryItem", &AllocatedCache::SetBinaryItem)
        .Method("SetStringItem", &AllocatedCache::SetStringItem)
        .StaticMethod("Delete", &AllocatedCache::Delete);
    // Constructed without arguments; the cipher arrives later through Init.
    ScriptClass<LocalCache>(registry, ns + "LocalCache")
        .DefaultConstructor()
        .Method("Delete", &LocalCache::Delete)
        .Method("Fini", &LocalCache::Fini)
        .Method("Init", &LocalCache::Init)
        .Method("IsInitialized", &LocalCache::IsInitialized)
        .Method("Open", &LocalCache::Open);
}

}  // namespace LinkdeckPwa
