#pragma once

// Makes object dictionaries: script through an instance, native code through the statics.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LinkdeckPwa/WebObjects/ObjectDictionary.h"

namespace LinkdeckPwa::WebObjects::DataStructures {

class ObjectDictionaryFactory {
public:
    [[nodiscard]] std::shared_ptr<ObjectDictionary> Create() const;
    [[nodiscard]] static std::shared_ptr<ObjectDictionary> CreateFromValueSet(
        const plat::ValueSet& src);
    // Entries added in the given order; a repeated key keeps its first value.
    [[nodiscard]] static std::shared_ptr<ObjectDictionary> CreateFromDictionary(
        const std::vector<std::pair<std::string, std::string>>& dict);
};

}  // namespace LinkdeckPwa::WebObjects::DataStructures
