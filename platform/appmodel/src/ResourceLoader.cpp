/*
 * Looks up display strings by name in maps loaded from packaged JSON files or from memory.
 * Creating a loader checks the map name, asks the current source for the whole map and keeps it,
 * so lookups need neither the source nor the disk.
 */
#include "plat/appmodel/ResourceLoader.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "plat/AtomicSharedPtr.h"
#include "plat/Exception.h"
#include "plat/appmodel/PackagedFiles.h"

namespace plat::appmodel {
namespace {

AtomicSharedPtr<IStringResources>& Slot() {
    static auto& slot =
        *new AtomicSharedPtr<IStringResources>(std::make_shared<PackagedStringResources>());
    return slot;
}

// The map "dialogs/main" becomes Strings/dialogs/main.json. The name is checked on its own because
// the added text can hide a bad one: ".." would turn into "...json", which passes as an ordinary
// name.
[[nodiscard]] std::filesystem::path MapFile(std::string_view map) {
    (void)PackagedFiles::ResolveRelative(map);  // the map name itself must be a clean path
    return PackagedFiles::ResolveRelative("Strings/" + std::string(map) + ".json");
}

}  // namespace

StringMap PackagedStringResources::Load(std::string_view map) const {
    const auto path = MapFile(map);
    std::ifstream in(path, std::ios::binary);
    // A map that cannot be opened counts as empty, while one that opens but does not parse throws.
    if (!in) {
        return {};
    }
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw FormatException("The resource map " + std::string(map) + " is not JSON: " + e.what());
    }
    if (!document.is_object()) {
        throw FormatException("The resource map " + std::string(map) + " is not a JSON object.");
    }
    StringMap strings;
    for (const auto& [name, value] : document.items()) {
        // Entries that are not strings, such as nested objects, are skipped without an error.
        if (value.is_string()) {
            strings.emplace(name, value.get<std::string>());
        }
    }
    return strings;
}

StringMap InMemoryStringResources::Load(std::string_view map) const {
    std::lock_guard lock(mutex_);
    auto found = maps_.find(map);
    return found == maps_.end() ? StringMap{} : found->second;
}

void InMemoryStringResources::Set(std::string_view map, std::string_view name,
                                  std::string_view value) {
    std::lock_guard lock(mutex_);
    maps_[std::string(map)].insert_or_assign(std::string(name), std::string(value));
}

ResourceLoader ResourceLoader::GetForViewIndependentUse(std::string_view map) {
    (void)MapFile(map);  // the same checks for every source
    // The strings are fixed at this point: a later SetResources or Set does not reach existing
    // loaders.
    return ResourceLoader(std::make_shared<const StringMap>(Resources()->Load(map)));
}

// An unknown name gives an empty string, the same answer as a name stored with empty text.
std::string ResourceLoader::GetString(std::string_view name) const {
    auto found = strings_->find(name);
    return found == strings_->end() ? std::string() : found->second;
}

std::shared_ptr<IStringResources> ResourceLoader::Resources() {
    return Slot().load();
}

std::shared_ptr<IStringResources> ResourceLoader::SetResources(
    std::shared_ptr<IStringResources> resources) {
    // Null puts the packaged files back as the source.
    if (!resources) {
        resources = std::make_shared<PackagedStringResources>();
    }
    return Slot().exchange(std::move(resources));
}

}  // namespace plat::appmodel
