#include "LinkdeckBtPwa/WebObjects/Obex/model/TextMap.h"

#include <algorithm>

namespace LinkdeckBtPwa::Obex::model {

void TextMap::Set(std::string key, std::string value) {
    const auto found =
        std::find_if(_entries.begin(), _entries.end(), [&key](const Entry& entry) { return entry.first == key; });
    if (found != _entries.end()) {
        found->second = std::move(value);
        return;
    }
    _entries.emplace_back(std::move(key), std::move(value));
}

std::optional<std::string> TextMap::Find(const std::string& key) const {
    const auto found =
        std::find_if(_entries.begin(), _entries.end(), [&key](const Entry& entry) { return entry.first == key; });
    if (found == _entries.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace LinkdeckBtPwa::Obex::model
