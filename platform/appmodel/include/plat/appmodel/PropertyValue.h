#pragma once

// One value of the local settings: exactly one of the platform's property-value kinds. The
// kind is part of the value and survives the store: an Int32 5 read back is an Int32 5, not
// an Int64.
//
// A plain value: concurrent reads are safe, a write concurrent with any other access is not.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace plat::appmodel {

enum class PropertyKind {
    Text,
    Bool,
    Int32,
    Int64,
    UInt32,
    UInt64,
    Double,
    DateTime,
};

// "Text", "Bool", "Int32", ...; "Unknown" outside the enumeration.
[[nodiscard]] std::string_view KindName(PropertyKind kind) noexcept;

class PropertyValue {
public:
    using DateTime = std::chrono::system_clock::time_point;

    // Implicit from each kind, so `set.Insert("k", 5)` stores an Int32 and `"text"` Text.
    // `long long` and other integer types without an exact counterpart do not compile.
    PropertyValue(std::string value) noexcept : data_(std::move(value)) {}  // NOLINT
    PropertyValue(std::string_view value) : data_(std::string(value)) {}    // NOLINT
    PropertyValue(const char* value);                                       // NOLINT
    PropertyValue(bool value) noexcept : data_(value) {}                    // NOLINT
    PropertyValue(std::int32_t value) noexcept : data_(value) {}            // NOLINT
    PropertyValue(std::int64_t value) noexcept : data_(value) {}            // NOLINT
    PropertyValue(std::uint32_t value) noexcept : data_(value) {}           // NOLINT
    PropertyValue(std::uint64_t value) noexcept : data_(value) {}           // NOLINT
    PropertyValue(double value) noexcept : data_(value) {}                  // NOLINT
    PropertyValue(DateTime value) noexcept : data_(value) {}                // NOLINT

    [[nodiscard]] PropertyKind Kind() const noexcept {
        return static_cast<PropertyKind>(data_.index());
    }

    // The value if it is of kind T, else nullptr. T is std::string, bool, std::int32_t,
    // std::int64_t, std::uint32_t, std::uint64_t, double or DateTime.
    template <typename T>
    [[nodiscard]] const T* TryGet() const noexcept {
        return std::get_if<T>(&data_);
    }

    // Bytes of UTF-8 text, or the size of the number: what the store's size limit counts.
    [[nodiscard]] std::size_t StoredSize() const noexcept;

    // Same kind and same value; doubles compare as numbers except that NaN equals NaN.
    friend bool operator==(const PropertyValue& a, const PropertyValue& b) noexcept;

    // The tagged JSON form {"type": "<tag>", "value": <payload>}: tags "string", "bool",
    // "int32", "int64", "uint32", "uint64", "double" (a number, or "NaN", "Infinity",
    // "-Infinity") and "datetime" (nanoseconds since 1970-01-01T00:00:00Z).
    [[nodiscard]] nlohmann::ordered_json ToJson() const;
    // Throws FormatException for anything ToJson does not write, including integers outside
    // their kind's range.
    [[nodiscard]] static PropertyValue FromJson(const nlohmann::ordered_json& json);

private:
    // Alternatives in the order of PropertyKind.
    std::variant<std::string, bool, std::int32_t, std::int64_t, std::uint32_t, std::uint64_t,
                 double, DateTime>
        data_;
};

}  // namespace plat::appmodel
