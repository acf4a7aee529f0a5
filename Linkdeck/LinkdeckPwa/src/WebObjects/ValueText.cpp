#include "LinkdeckPwa/WebObjects/ValueText.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string>

#include <plat/security/Base64.h>

namespace LinkdeckPwa::WebObjects {
namespace {

std::string ShortestDouble(double value) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer.data(), result.ptr};
}

nlohmann::json ToJson(const plat::Value& value);

nlohmann::json ToJson(const plat::ValueSet& set) {
    auto object = nlohmann::json::object();
    for (const auto& [key, item] : set) {
        object[key] = ToJson(item);
    }
    return object;
}

nlohmann::json ToJson(const plat::Value& value) {
    switch (value.Kind()) {
        case plat::ValueKind::Null: return nullptr;
        case plat::ValueKind::Bool: return value.AsBool();
        case plat::ValueKind::Int32: return value.AsInt32();
        case plat::ValueKind::Int64: return value.AsInt64();
        case plat::ValueKind::UInt32: return value.AsUInt32();
        case plat::ValueKind::Double: return value.AsDouble();
        case plat::ValueKind::String: return value.AsString();
        case plat::ValueKind::Bytes: return plat::security::Base64::Encode(value.AsBytes());
        case plat::ValueKind::ValueSet: return ToJson(value.AsValueSet());
        case plat::ValueKind::Array: {
            auto array = nlohmann::json::array();
            for (const auto& item : value.AsArray()) {
                array.push_back(ToJson(item));
            }
            return array;
        }
    }
    return nullptr;
}

}  // namespace

std::string ToText(const plat::Value& value) {
    switch (value.Kind()) {
        case plat::ValueKind::Null: return {};
        case plat::ValueKind::Bool: return value.AsBool() ? "True" : "False";
        case plat::ValueKind::Int32: return std::to_string(value.AsInt32());
        case plat::ValueKind::Int64: return std::to_string(value.AsInt64());
        case plat::ValueKind::UInt32: return std::to_string(value.AsUInt32());
        case plat::ValueKind::Double: return ShortestDouble(value.AsDouble());
        case plat::ValueKind::String: return value.AsString();
        case plat::ValueKind::Bytes: return plat::security::Base64::Encode(value.AsBytes());
        case plat::ValueKind::ValueSet:
        case plat::ValueKind::Array:
            // Text that is not valid UTF-8 is replaced rather than refused: a text form never fails.
            return ToJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return {};
}

}  // namespace LinkdeckPwa::WebObjects
