#include "plat/devices/DeviceInformation.h"

#include <algorithm>

namespace plat::devices {

DeviceProperties::DeviceProperties(std::initializer_list<Entry> entries) {
    for (const auto& [name, value] : entries) {
        Set(name, value);
    }
}

void DeviceProperties::Set(std::string name, PropertyValue value) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& entry) { return entry.first == name; });
    if (it != entries_.end()) {
        it->second = std::move(value);
    } else {
        entries_.emplace_back(std::move(name), std::move(value));
    }
}

bool DeviceProperties::Remove(std::string_view name) {
    return std::erase_if(entries_, [&](const Entry& entry) { return entry.first == name; }) != 0;
}

const PropertyValue* DeviceProperties::Find(std::string_view name) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& entry) { return entry.first == name; });
    return it != entries_.end() ? &it->second : nullptr;
}

void DeviceInformation::Update(const DeviceInformationUpdate& update) {
    if (update.Id != id_) {
        return;
    }
    for (const auto& [name, value] : update.Properties.Entries()) {
        properties_.Set(name, value);
        if (name == kItemNameDisplayProperty) {
            if (const auto* text = std::get_if<std::string>(&value)) {
                name_ = *text;
            }
        }
    }
}

}  // namespace plat::devices
