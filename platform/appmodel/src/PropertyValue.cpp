/*
 * Holds one setting of a fixed set of types and converts it to and from a tagged JSON object. The
 * tag records the exact type, since a bare JSON number could not tell an int32 from a uint64.
 * Reading is strict: a wrong shape, an unknown tag or a number outside its type's range throws
 * FormatException. ToJson and FromJson must agree on the tags.
 */
#include "plat/appmodel/PropertyValue.h"

#include <cmath>
#include <limits>

#include "plat/Exception.h"

namespace plat::appmodel {
namespace {

using Json = nlohmann::ordered_json;

// Reads an integer and refuses one that `Int` cannot hold. The library keeps unsigned and signed
// numbers apart, so both forms are handled: for int32, 2147483648 arrives unsigned, exceeds the
// maximum and reaches the throw; for uint32, -1 arrives signed and fails the raw >= 0 test. A
// fraction such as 1.5 matches neither branch and throws as well.
template <typename Int>
Int ReadInteger(const Json& payload, std::string_view tag) {
    // This test must come first, because is_number_integer is also true for unsigned numbers.
    if (payload.is_number_unsigned()) {
        const auto raw = payload.get<std::uint64_t>();
        if (raw <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
            return static_cast<Int>(raw);
        }
    } else if (payload.is_number_integer()) {
        const auto raw = payload.get<std::int64_t>();
        if constexpr (std::is_signed_v<Int>) {
            if (raw >= std::numeric_limits<Int>::min() && raw <= std::numeric_limits<Int>::max()) {
                return static_cast<Int>(raw);
            }
        } else if (raw >= 0 && static_cast<std::uint64_t>(raw) <= std::numeric_limits<Int>::max()) {
            return static_cast<Int>(raw);
        }
    }
    throw FormatException("A stored " + std::string(tag) + " is not an integer of its range.");
}

// JSON has no literal for NaN or the infinities, so they are stored as strings that ReadDouble
// turns back into numbers.
Json DoubleJson(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    return value;
}

double ReadDouble(const Json& payload) {
    // Integers are accepted too, so a stored 3 reads as 3.0.
    if (payload.is_number()) {
        return payload.get<double>();
    }
    if (payload.is_string()) {
        const auto& text = payload.get_ref<const std::string&>();
        if (text == "NaN") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (text == "Infinity") {
            return std::numeric_limits<double>::infinity();
        }
        if (text == "-Infinity") {
            return -std::numeric_limits<double>::infinity();
        }
    }
    throw FormatException("A stored double is not a number.");
}

}  // namespace

std::string_view KindName(PropertyKind kind) noexcept {
    switch (kind) {
        case PropertyKind::Text:
            return "Text";
        case PropertyKind::Bool:
            return "Bool";
        case PropertyKind::Int32:
            return "Int32";
        case PropertyKind::Int64:
            return "Int64";
        case PropertyKind::UInt32:
            return "UInt32";
        case PropertyKind::UInt64:
            return "UInt64";
        case PropertyKind::Double:
            return "Double";
        case PropertyKind::DateTime:
            return "DateTime";
    }
    // Reached for a value outside the cases above.
    return "Unknown";
}

PropertyValue::PropertyValue(const char* value) : data_(std::string()) {
    // Checked before building the string, since std::string must not be constructed from a null
    // pointer.
    if (value == nullptr) {
        throw ArgumentNullException("A text setting cannot be null.");
    }
    data_ = std::string(value);
}

// Text counts its bytes without a terminator, so "é" in UTF-8 is 2; other kinds count the size of
// their C++ type, such as 4 for an int32.
std::size_t PropertyValue::StoredSize() const noexcept {
    if (const auto* text = TryGet<std::string>()) {
        return text->size();
    }
    return std::visit([](const auto& value) { return sizeof(value); }, data_);
}

bool operator==(const PropertyValue& a, const PropertyValue& b) noexcept {
    // Kinds must match, so an Int32 of 5 differs from an Int64 of 5. This also makes the
    // dereference of b's double below valid.
    if (a.Kind() != b.Kind()) {
        return false;
    }
    if (const auto* left = a.TryGet<double>()) {
        const double right = *b.TryGet<double>();
        // Two NaNs count as equal here, unlike in plain floating-point comparison, so a stored NaN
        // equals itself after a round trip.
        return (std::isnan(*left) && std::isnan(right)) || *left == right;
    }
    return a.data_ == b.data_;
}

Json PropertyValue::ToJson() const {
    Json json = Json::object();
    std::visit(
        [&json](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                json["type"] = "string";
                json["value"] = value;
            } else if constexpr (std::is_same_v<T, bool>) {
                json["type"] = "bool";
                json["value"] = value;
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                json["type"] = "int32";
                json["value"] = value;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                json["type"] = "int64";
                json["value"] = value;
            } else if constexpr (std::is_same_v<T, std::uint32_t>) {
                json["type"] = "uint32";
                json["value"] = value;
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                json["type"] = "uint64";
                json["value"] = value;
            } else if constexpr (std::is_same_v<T, double>) {
                json["type"] = "double";
                json["value"] = DoubleJson(value);
            } else {
                // The remaining alternative is the date, stored as nanoseconds since its clock's
                // epoch. A type added to the variant needs its own branch above, or it ends up
                // here.
                json["type"] = "datetime";
                json["value"] = static_cast<std::int64_t>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(value.time_since_epoch())
                        .count());
            }
        },
        data_);
    return json;
}

PropertyValue PropertyValue::FromJson(const Json& json) {
    // Two members, both of them named, leaves no room for extras. The contains tests must precede
    // the lookups, because operator[] on a const object requires the key to exist.
    if (!json.is_object() || json.size() != 2 || !json.contains("type") ||
        !json.contains("value") || !json["type"].is_string()) {
        throw FormatException("A stored setting is not a {type, value} object.");
    }
    const auto& tag = json["type"].get_ref<const std::string&>();
    const auto& payload = json["value"];
    // A "string" or "bool" tag with a payload of another kind matches no branch and reaches the
    // throw at the end.
    if (tag == "string" && payload.is_string()) {
        return PropertyValue(payload.get<std::string>());
    }
    if (tag == "bool" && payload.is_boolean()) {
        return PropertyValue(payload.get<bool>());
    }
    if (tag == "int32") {
        return PropertyValue(ReadInteger<std::int32_t>(payload, tag));
    }
    if (tag == "int64") {
        return PropertyValue(ReadInteger<std::int64_t>(payload, tag));
    }
    if (tag == "uint32") {
        return PropertyValue(ReadInteger<std::uint32_t>(payload, tag));
    }
    if (tag == "uint64") {
        return PropertyValue(ReadInteger<std::uint64_t>(payload, tag));
    }
    if (tag == "double") {
        return PropertyValue(ReadDouble(payload));
    }
    if (tag == "datetime") {
        const auto ticks = ReadInteger<std::int64_t>(payload, tag);
        // The cast drops any part finer than DateTime's own tick.
        return PropertyValue(DateTime(
            std::chrono::duration_cast<DateTime::duration>(std::chrono::nanoseconds(ticks))));
    }
    throw FormatException("A stored setting has the unknown type '" + tag + "'.");
}

}  // namespace plat::appmodel
