/*
 * Turns a cache item into the JSON text that is stored and back again. Both directions keep the
 * difference between an absent value and an empty one.
 */
#include "LinkdeckPwa/WebObjects/LocalCache/CacheItem.h"

#include <nlohmann/json.hpp>

#include "plat/Exception.h"
#include "plat/security/Base64.h"

namespace LinkdeckPwa::WebObjects::LocalCache {

// All four names are written, with null for an absent value. Bytes go through Base64 because JSON
// has no binary type. dump() throws if a text is not valid UTF-8.
std::string CacheItem::ToJson() const {
    nlohmann::ordered_json json;
    json["Type"] = Type;
    json["ByteArrValue"] = ByteArrValue ? nlohmann::ordered_json(plat::security::Base64::Encode(*ByteArrValue))
                                        : nlohmann::ordered_json(nullptr);
    json["StringValue"] = StringValue ? nlohmann::ordered_json(*StringValue) : nlohmann::ordered_json(nullptr);
    json["Headers"] = Headers;
    return json.dump();
}

CacheItem CacheItem::FromJson(const std::string& text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    // Parsing is told not to throw and yields a discarded value instead, so this one test rejects
    // both broken text such as "{" and valid JSON of another kind such as "[1]".
    if (!json.is_object()) {
        throw plat::FormatException("A cache record is no JSON object.");
    }
    // A missing name and a null both count as absent; any other type than text is an error.
    const auto text_of = [&json](const char* name) -> std::optional<std::string> {
        const auto found = json.find(name);
        if (found == json.end() || found->is_null()) {
            return std::nullopt;
        }
        if (!found->is_string()) {
            throw plat::FormatException(std::string("A cache record's ") + name + " is no text.");
        }
        return found->get<std::string>();
    };
    CacheItem item;
    // Type and Headers are not optional in the item, so absence becomes an empty string.
    item.Type = text_of("Type").value_or("");
    if (auto bytes = text_of("ByteArrValue")) {
        item.ByteArrValue = plat::security::Base64::Decode(*bytes);
    }
    item.StringValue = text_of("StringValue");
    item.Headers = text_of("Headers").value_or("");
    return item;
}

}  // namespace LinkdeckPwa::WebObjects::LocalCache
