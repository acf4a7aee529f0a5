#include <plat/jsengine/ScriptClass.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/InitArgsProvider.h"
#include "LinkdeckPwa/WebObjects/DataStructures/ObjectDictionaryFactory.h"
#include "LinkdeckPwa/WebObjects/ObjectDictionary.h"

namespace LinkdeckPwa {

void RegisterBasicsScriptClasses(plat::jsengine::ClassRegistry& registry) {
    using plat::jsengine::ScriptClass;
    using WebObjects::ObjectDictionary;
    using WebObjects::StringDictionary;
    ScriptClass<ObjectDictionary>(registry, "LinkdeckPwa.WebObjects.ObjectDictionary")
        .Factory(&ObjectDictionary::CreateObjectDictionary)
        .Method("Equals", &ObjectDictionary::Equals)
        .Property("Count", &ObjectDictionary::Count)
        .Method("GetHashCode", &ObjectDictionary::GetHashCode)
        .Method("GetKeys", &ObjectDictionary::GetKeys)
        .Method("Get", &ObjectDictionary::Get)
        .Method("HasKey", &ObjectDictionary::HasKey)
        .Method("SetKey", &ObjectDictionary::SetKey)
        .Method("ToString", &ObjectDictionary::ToString)
        .Method("ToValueSet", &ObjectDictionary::ToValueSet);
    ScriptClass<StringDictionary>(registry, "LinkdeckPwa.WebObjects.StringDictionary")
        .Factory(&StringDictionary::CreateStringDictionary)
        .Method("Equals", &StringDictionary::Equals)
        .Property("Count", &StringDictionary::Count)
        .Method("GetHashCode", &StringDictionary::GetHashCode)
        .Method("GetKeys", &StringDictionary::GetKeys)
        .Method("Get", &StringDictionary::Get)
        .Method("SetKey", &StringDictionary::SetKey);
    using WebObjects::DataStructures::ObjectDictionaryFactory;
    ScriptClass<ObjectDictionaryFactory>(
        registry, "LinkdeckPwa.WebObjects.DataStructures.ObjectDictionaryFactory")
        .DefaultConstructor()
        .Method("Create", &ObjectDictionaryFactory::Create);

    using WebObjects::InitArgument;
    ScriptClass<InitArgument>(registry, "LinkdeckPwa.WebObjects.InitArgument")
        .DefaultConstructor()
        .Property("Type", &InitArgument::Type, &InitArgument::SetType)
        .Property("Expiry", &InitArgument::Expiry, &InitArgument::SetExpiry)
        .Property("Data", &InitArgument::Data, &InitArgument::SetData);
    using WebObjects::InitArgsProvider;
    ScriptClass<InitArgsProvider>(registry, "LinkdeckPwa.WebObjects.InitArgsProvider")
        .DefaultConstructor()
        .Implements<CommonComponent::ISubscribable>()
        .Method("LoadArgs", &InitArgsProvider::LoadArgs)
        .Method("LoadArgsAsync", &InitArgsProvider::LoadArgsAsync)
        .Event("ArgsLoaded", &InitArgsProvider::add_ArgsLoaded, &InitArgsProvider::remove_ArgsLoaded);
}

}  // namespace LinkdeckPwa
