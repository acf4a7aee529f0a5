// The key store, its two fronts and the random source as script sees them. The store's GetKey
// is not declared: keys go in from script and never come back to it.

#include <plat/jsengine/ScriptClass.h>

#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/Crypto/CryptoProvider.h"
#include "LinkdeckPwa/WebObjects/Crypto/Decryptor.h"
#include "LinkdeckPwa/WebObjects/Crypto/KeyPersister.h"

namespace LinkdeckPwa {

using namespace WebObjects::Crypto;
using plat::jsengine::ScriptClass;

void RegisterCryptoScriptClasses(plat::jsengine::ClassRegistry& registry) {
    const std::string ns = "LinkdeckPwa.WebObjects.Crypto.";
    ScriptClass<KeyStore>(registry, ns + "KeyStore")
        .DefaultConstructor()
        .Method("GetKeyExpiry", &KeyStore::GetKeyExpiry)
        .Method("Init", &KeyStore::Init)
        .Method("RemoveKey", &KeyStore::RemoveKey)
        .Method("SetKey", &KeyStore::SetKey);
    ScriptClass<KeyPersister>(registry, ns + "KeyPersister")
        .Factory(&KeyPersister::Create)
        .Method("GetKeyExpiry", &KeyPersister::GetKeyExpiry)
        .Method("HasKey", &KeyPersister::HasKey)
        .Method("RemoveKey", &KeyPersister::RemoveKey)
        .Method("StoreKey", &KeyPersister::StoreKey);
    ScriptClass<Decryptor>(registry, ns + "Decryptor")
        .Factory(&Decryptor::Create)
        .Method("DecryptBinary", &Decryptor::DecryptBinary)
        .Method("DecryptString", &Decryptor::DecryptString);
    ScriptClass<CryptoProvider>(registry, ns + "CryptoProvider")
        .DefaultConstructor()
        .Method("GetRandomValues", &CryptoProvider::GetRandomValues);
}

}  // namespace LinkdeckPwa
