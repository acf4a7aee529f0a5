#pragma once

// The typed key-value set that app-service messages and background-task pipes carry, and the
// `Value` it holds. A set maps text keys to values of a fixed set of kinds, keeps its entries in
// insertion order, and converts to and from a tagged JSON form that keeps every kind exactly, so a
// set that crosses a process boundary arrives equal to the one that was sent.
//
// Thread safety: both types are plain values. Concurrent reads of one object are safe; a write
// concurrent with any other access is a data race that the caller must prevent.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace plat {

class ValueSet;

// The kind of a `Value`. Every kind is distinct: an Int32 5 is not an Int64 5.
enum class ValueKind {
    Null,
    Bool,
    Int32,
    Int64,
    UInt32,
    Double,
    String,    // UTF-8 text
    Bytes,     // raw octets
    ValueSet,  // a nested `plat::ValueSet`
    Array,     // a list of `Value`s, each with its own kind
};

// The enumerator's name ("Int32", "ValueSet", ...), for messages and logs. "Unknown" for a value
// outside the enumeration.
[[nodiscard]] std::string_view KindName(ValueKind kind) noexcept;

// One value of a `ValueSet`: exactly one of the kinds of `ValueKind`.
//
// Values are copied deeply: a copy of a value that holds a nested set or an array owns its own
// copy of every element. A moved-from value is Null.
class Value {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Array = std::vector<Value>;

    // Null.
    Value() noexcept = default;
    Value(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)

    // Implicit construction from each kind. The overloads are chosen so that literals land where
    // a reader expects: `"text"` is String (not Bool), `5` (and char/short) is Int32, `5u` is
    // UInt32, `std::int64_t{5}` / `5L` is Int64, a float or double is Double. Integer types with
    // no exact counterpart (`long long`, `std::uint64_t`) do not compile; convert them explicitly.
    Value(bool value) noexcept : data_(value) {}           // NOLINT(google-explicit-constructor)
    Value(std::int32_t value) noexcept : data_(value) {}   // NOLINT(google-explicit-constructor)
    Value(std::int64_t value) noexcept : data_(value) {}   // NOLINT(google-explicit-constructor)
    Value(std::uint32_t value) noexcept : data_(value) {}  // NOLINT(google-explicit-constructor)
    Value(double value) noexcept : data_(value) {}         // NOLINT(google-explicit-constructor)
    Value(std::string value) noexcept : data_(std::move(value)) {}  // NOLINT
    Value(std::string_view value) : data_(std::string(value)) {}    // NOLINT
    // Throws ArgumentNullException for a null pointer.
    Value(const char* value);                                 // NOLINT(google-explicit-constructor)
    Value(Bytes value) noexcept : data_(std::move(value)) {}  // NOLINT
    Value(plat::ValueSet value);                              // NOLINT
    Value(Array value) noexcept : data_(std::move(value)) {}  // NOLINT

    Value(const Value&) = default;
    Value& operator=(const Value&) = default;
    Value(Value&& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    ~Value() = default;

    [[nodiscard]] ValueKind Kind() const noexcept { return static_cast<ValueKind>(data_.index()); }
    [[nodiscard]] bool IsNull() const noexcept { return Kind() == ValueKind::Null; }

    // Kind-checked getters. Each throws InvalidOperationException naming the value's kind and
    // the requested one when they differ; there is no conversion between kinds. References stay
    // valid until this value is assigned to, moved from or destroyed.
    [[nodiscard]] bool AsBool() const;
    [[nodiscard]] std::int32_t AsInt32() const;
    [[nodiscard]] std::int64_t AsInt64() const;
    [[nodiscard]] std::uint32_t AsUInt32() const;
    [[nodiscard]] double AsDouble() const;
    [[nodiscard]] const std::string& AsString() const;
    [[nodiscard]] std::string& AsString();
    [[nodiscard]] const Bytes& AsBytes() const;
    [[nodiscard]] Bytes& AsBytes();
    [[nodiscard]] const plat::ValueSet& AsValueSet() const;
    [[nodiscard]] plat::ValueSet& AsValueSet();
    [[nodiscard]] const Array& AsArray() const;
    [[nodiscard]] Array& AsArray();

    // The held value if it is of kind T, else nullptr; never throws. T is one of bool,
    // std::int32_t, std::int64_t, std::uint32_t, double, std::string, Bytes, plat::ValueSet,
    // Array. The pointer has the lifetime of the references above.
    template <typename T>
    [[nodiscard]] const T* TryGet() const noexcept;
    template <typename T>
    [[nodiscard]] T* TryGet() noexcept {
        return const_cast<T*>(std::as_const(*this).TryGet<T>());
    }

    // Equal when the kinds are equal and the values are equal. Doubles compare as numbers, except
    // that NaN equals NaN so that equality stays reflexive (a set holding NaN equals its own copy
    // and its JSON round trip); 0.0 equals -0.0. Arrays compare element by element, sets as
    // `ValueSet` does.
    friend bool operator==(const Value& left, const Value& right);

private:
    // Holds the nested set on the heap (the set is incomplete here) with deep-copy semantics.
    // Never empty while reachable: a Value that is moved from becomes Null.
    class SetBox {
    public:
        explicit SetBox(plat::ValueSet set);
        SetBox(const SetBox& other);
        SetBox& operator=(const SetBox& other);
        SetBox(SetBox&&) noexcept = default;
        SetBox& operator=(SetBox&&) noexcept = default;
        ~SetBox();
        [[nodiscard]] plat::ValueSet* Get() const noexcept { return set_.get(); }

    private:
        std::unique_ptr<plat::ValueSet> set_;
    };

    // Alternatives in the order of ValueKind, so the index is the kind.
    using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, std::uint32_t,
                                 double, std::string, Bytes, SetBox, Array>;

    template <typename T>
    static constexpr bool kIsValueType =
        std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
        std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint32_t> ||
        std::is_same_v<T, double> || std::is_same_v<T, std::string> || std::is_same_v<T, Bytes> ||
        std::is_same_v<T, plat::ValueSet> || std::is_same_v<T, Array>;

    [[noreturn]] void ThrowWrongKind(ValueKind requested) const;
    template <typename T>
    [[nodiscard]] const T& Checked(ValueKind requested) const;

    Storage data_;
};

// An insertion-ordered map from text keys to `Value`s.
//
// Keys are compared exactly (byte for byte, case-sensitive); the empty key is a valid key.
// Lookups scan the entries, which suits message-sized sets of tens of entries.
class ValueSet {
public:
    using Entry = std::pair<std::string, Value>;
    using const_iterator = std::vector<Entry>::const_iterator;

    ValueSet() = default;

    // Sets the value under `key`. An existing entry keeps its position and gets the new value;
    // a new key is appended at the end. Returns true when an existing value was replaced.
    bool Insert(std::string key, Value value);

    [[nodiscard]] bool Contains(std::string_view key) const noexcept;

    // The value under `key`, or nullptr when the key is absent. The pointer stays valid until
    // the set is next modified through Insert or Remove, or destroyed.
    [[nodiscard]] const Value* Find(std::string_view key) const noexcept;
    [[nodiscard]] Value* Find(std::string_view key) noexcept;

    // The value under `key`; throws ArgumentException naming the key when it is absent. The
    // reference has the lifetime of Find's pointer.
    [[nodiscard]] const Value& At(std::string_view key) const;
    [[nodiscard]] Value& At(std::string_view key);

    // Removes the entry under `key`; the other entries keep their order. Returns whether there
    // was one.
    bool Remove(std::string_view key);

    [[nodiscard]] std::size_t Size() const noexcept { return entries_.size(); }
    [[nodiscard]] bool Empty() const noexcept { return entries_.empty(); }

    // Entries in insertion order. Iterators are invalidated by Insert of a new key and by Remove.
    [[nodiscard]] const_iterator begin() const noexcept { return entries_.begin(); }
    [[nodiscard]] const_iterator end() const noexcept { return entries_.end(); }

    // Equal when both hold the same keys in the same order with equal values. Insertion order is
    // part of the value (it is what iteration and the JSON form show), so {a, b} != {b, a}.
    friend bool operator==(const ValueSet& left, const ValueSet& right) = default;

    // The tagged JSON form: an object with one member per entry, in order, each value written as
    //   {"type": "<tag>", "value": <payload>}
    // with tags and payloads
    //   "null"      no "value" member
    //   "bool"      true / false
    //   "int32", "int64", "uint32"   a JSON integer
    //   "double"    a JSON number, or the text "NaN", "Infinity" or "-Infinity" (a NaN's sign
    //               and payload are not kept)
    //   "string"    a JSON string
    //   "bytes"     the octets in padded standard base64 (RFC 4648 section 4) text
    //   "valueset"  a nested object of this same form
    //   "array"     a JSON array of tagged values
    // For example {"id": {"type": "int32", "value": 5}, "name": {"type": "null"}}.
    [[nodiscard]] nlohmann::ordered_json ToJson() const;

    // The inverse of ToJson. Throws FormatException, naming the offending entry, when `json` is
    // not an object of this form: an unknown tag, a missing or unexpected member, a payload of
    // the wrong JSON type, an integer outside its kind's range (a fractional number is never an
    // integer), malformed or non-canonical base64, or values nested deeper than
    // kMaxNestingDepth.
    [[nodiscard]] static ValueSet FromJson(const nlohmann::ordered_json& json);

    // ToJson as compact text. Throws FormatException when a String value or a key is not valid
    // UTF-8 (JSON text cannot carry it; put binary data in a Bytes value).
    [[nodiscard]] std::string ToJsonString() const;

    // Parses text written by ToJsonString. Throws FormatException for text that is not JSON
    // (including invalid UTF-8 and trailing content), for an object with a repeated key, and for
    // everything FromJson rejects.
    [[nodiscard]] static ValueSet FromJsonString(std::string_view text);

    // The deepest nesting of sets and arrays that FromJson and FromJsonString accept; the top
    // set is level 1.
    static constexpr int kMaxNestingDepth = 64;

private:
    [[nodiscard]] std::vector<Entry>::const_iterator Locate(std::string_view key) const noexcept;

    std::vector<Entry> entries_;
};

template <typename T>
const T* Value::TryGet() const noexcept {
    static_assert(kIsValueType<T>, "TryGet<T>: T must be one of the kinds a Value holds");
    if constexpr (std::is_same_v<T, plat::ValueSet>) {
        const SetBox* box = std::get_if<SetBox>(&data_);
        return box == nullptr ? nullptr : box->Get();
    } else {
        return std::get_if<T>(&data_);
    }
}

}  // namespace plat
