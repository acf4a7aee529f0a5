#pragma once

// What the local storages log about items: keys and value lengths, never the values, which
// hold the web application's tokens.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace LinkdeckPwa::WebObjects::LocalStorage {

// "key=<key>, val=<n> chars" ("null" for none).
[[nodiscard]] inline std::string ItemText(const std::string& key,
                                          const std::optional<std::string>& value) {
    return "key=" + key + ", val=" +
           (value ? std::to_string(value->size()) + " chars" : std::string("null"));
}

// "map=[key (n chars), ...]".
[[nodiscard]] inline std::string MapText(const nlohmann::ordered_json& document) {
    std::string text = "map=[";
    bool first = true;
    for (const auto& [key, value] : document.items()) {
        text += (first ? "" : ", ") + key + " (" +
                (value.is_string() ? std::to_string(value.get_ref<const std::string&>().size()) +
                                         " chars"
                                   : std::string("null")) +
                ")";
        first = false;
    }
    return text + "]";
}

}  // namespace LinkdeckPwa::WebObjects::LocalStorage
