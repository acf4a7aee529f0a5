#include "LinkdeckPwa/WebObjects/DataStructures/ObjectDictionaryFactory.h"

namespace LinkdeckPwa::WebObjects::DataStructures {

std::shared_ptr<ObjectDictionary> ObjectDictionaryFactory::Create() const {
    return std::make_shared<ObjectDictionary>(plat::ValueSet());
}

std::shared_ptr<ObjectDictionary> ObjectDictionaryFactory::CreateFromValueSet(
    const plat::ValueSet& src) {
    return std::make_shared<ObjectDictionary>(src);
}

std::shared_ptr<ObjectDictionary> ObjectDictionaryFactory::CreateFromDictionary(
    const std::vector<std::pair<std::string, std::string>>& dict) {
    auto dictionary = std::make_shared<ObjectDictionary>(plat::ValueSet());
    for (const auto& [key, value] : dict) {
        dictionary->SetKey(key, plat::Value(value));
    }
    return dictionary;
}

}  // namespace LinkdeckPwa::WebObjects::DataStructures
