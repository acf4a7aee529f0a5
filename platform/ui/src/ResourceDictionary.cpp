/*
 * Maps names to colours under a mutex, starting with one system window colour that can be replaced
 * or removed like other entries. A missing key gives an empty optional from TryGetColor and an
 * exception from GetColor.
 */
#include "plat/ui/ResourceDictionary.h"

#include "plat/Exception.h"

namespace plat::ui {

ResourceDictionary::ResourceDictionary() : colors_{{kSystemColorWindowColor, kDefaultSystemWindowColor}} {}

Color ResourceDictionary::GetColor(std::string_view key) const {
    // TryGetColor takes the lock and returns a copy, so the throw below happens with no lock held.
    if (auto color = TryGetColor(key)) {
        return *color;
    }
    throw ArgumentException("No colour resource named \"" + std::string(key) + "\".", std::string(key), nullptr);
}

std::optional<Color> ResourceDictionary::TryGetColor(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto it = colors_.find(key);
    if (it == colors_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void ResourceDictionary::SetColor(std::string key, Color color) {
    std::lock_guard lock(mutex_);
    colors_.insert_or_assign(std::move(key), color);
}

bool ResourceDictionary::Remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto it = colors_.find(key);
    if (it == colors_.end()) {
        return false;
    }
    colors_.erase(it);
    return true;
}

}  // namespace plat::ui
