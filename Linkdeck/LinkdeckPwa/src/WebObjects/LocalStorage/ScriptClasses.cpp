// The two local storages as script sees them.

#include <plat/jsengine/ScriptClass.h>

#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverJson.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverSettings.h"

namespace LinkdeckPwa {

using namespace WebObjects::LocalStorage;

namespace {

// Binds the same ten methods for both storages, so script can use either one in the same way. A
// storage class that lacks one of them fails to compile here.
template <typename Storage>
plat::jsengine::ScriptClass<Storage>& DeclareStorage(plat::jsengine::ScriptClass<Storage>& storage) {
    return storage.DefaultConstructor()
        .Method("SetCipher", &Storage::SetCipher)
        .Method("GetItem", &Storage::GetItem)
        .Method("SetItem", &Storage::SetItem)
        .Method("RemoveItem", &Storage::RemoveItem)
        .Method("KeyAt", &Storage::KeyAt)
        .Method("Clear", &Storage::Clear)
        .Method("HasKey", &Storage::HasKey)
        .Method("GetLength", &Storage::GetLength)
        .Method("Init", &Storage::Init)
        .Method("Fini", &Storage::Fini);
}

}  // namespace

// Both classes are registered under one namespace, and the names in the strings are what script
// calls.
void RegisterLocalStorageScriptClasses(plat::jsengine::ClassRegistry& registry) {
    const std::string ns = "LinkdeckPwa.WebObjects.LocalStorage.";
    // A named variable is needed because DeclareStorage takes a non-const reference, which a
    // temporary cannot bind to.
    plat::jsengine::ScriptClass<LocalStorageOverJson> json(registry, ns + "LocalStorageOverJson");
    DeclareStorage(json);
    plat::jsengine::ScriptClass<LocalStorageOverSettings> settings(registry,
                                                                   ns + "LocalStorageOverSettings");
    // Only the settings storage has a length without an instance: its items live in the
    // application's settings, while the JSON storage counts the map of one object.
    DeclareStorage(settings).StaticMethod("GetLengthStatic", &LocalStorageOverSettings::GetLengthStatic);
}

}  // namespace LinkdeckPwa
