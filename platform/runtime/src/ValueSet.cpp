/*
 * Holds a tagged variant value and an ordered key-to-value container, and converts both to and
 * from JSON. Typed reads go through Checked, which throws on a mismatch, and key lookups go
 * through Locate, which scans a vector kept in insertion order. For writing, SetToJson and
 * ValueToJson call each other and wrap a value in an object naming its type. For reading, the text
 * parser first refuses repeated keys and excessive depth; JsonReader then checks the tree and
 * rebuilds the values, carrying a path for messages and a depth for the limit.
 */
#include "plat/ValueSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "plat/Exception.h"

namespace plat {

// The views point at string literals, so they stay valid for the whole program. "Unknown" is
// reached only by a number cast to the enum that matches no enumerator.
std::string_view KindName(ValueKind kind) noexcept {
    switch (kind) {
        case ValueKind::Null:
            return "Null";
        case ValueKind::Bool:
            return "Bool";
        case ValueKind::Int32:
            return "Int32";
        case ValueKind::Int64:
            return "Int64";
        case ValueKind::UInt32:
            return "UInt32";
        case ValueKind::Double:
            return "Double";
        case ValueKind::String:
            return "String";
        case ValueKind::Bytes:
            return "Bytes";
        case ValueKind::ValueSet:
            return "ValueSet";
        case ValueKind::Array:
            return "Array";
    }
    return "Unknown";
}

// ---- Value ----

Value::SetBox::SetBox(plat::ValueSet set)
    : set_(std::make_unique<plat::ValueSet>(std::move(set))) {}

// Copies the nested set itself, so two boxes never share one and changing a copied value leaves
// the source alone. The other box must hold a set, because it is dereferenced unchecked.
Value::SetBox::SetBox(const SetBox& other) : set_(std::make_unique<plat::ValueSet>(*other.set_)) {}

Value::SetBox& Value::SetBox::operator=(const SetBox& other) {
    if (this != &other) {
        // The new set is complete before the old one is released. If copying throws, this box
        // keeps its old content, and the source may even live inside the set being replaced.
        set_ = std::make_unique<plat::ValueSet>(*other.set_);
    }
    return *this;
}

// Destroying the unique_ptr needs the complete ValueSet type, which is known here.
Value::SetBox::~SetBox() = default;

Value::Value(const char* value) {
    // Tested before the string is built, because constructing a std::string from a null pointer is
    // undefined behaviour.
    if (value == nullptr) {
        throw ArgumentNullException("A String value cannot be made from a null pointer.");
    }
    data_ = std::string(value);
}

Value::Value(plat::ValueSet value) : data_(SetBox(std::move(value))) {
    // These checks tie the numbering of ValueKind to the order of the variant's alternatives:
    // Array must stay the last kind, and the slot numbered ValueSet must hold a SetBox. A new kind
    // therefore needs a matching alternative at the same position.
    static_assert(std::variant_size_v<Storage> == static_cast<std::size_t>(ValueKind::Array) + 1);
    static_assert(
        std::is_same_v<
            std::variant_alternative_t<static_cast<std::size_t>(ValueKind::ValueSet), Storage>,
            SetBox>);
}

// A moved-from variant keeps its old alternative with its content taken out. Resetting the source
// to monostate stops it from still presenting itself as a string or a set.
Value::Value(Value&& other) noexcept : data_(std::move(other.data_)) {
    other.data_.emplace<std::monostate>();
}

Value& Value::operator=(Value&& other) noexcept {
    // Without this test, assigning a value to itself would end with the emplace below wiping the
    // value just kept.
    if (this != &other) {
        data_ = std::move(other.data_);
        other.data_.emplace<std::monostate>();
    }
    return *this;
}

// Builds the message from both kind names: asking a String for an Int32 gives "The value is of
// kind String, not the requested kind Int32."
void Value::ThrowWrongKind(ValueKind requested) const {
    throw InvalidOperationException("The value is of kind " + std::string(KindName(Kind())) +
                                    ", not the requested kind " + std::string(KindName(requested)) +
                                    ".");
}

// The type selects the data and the kind serves only the error message, so callers must pass a
// matching pair. Nothing is converted: reading an Int32 value through AsInt64 throws, even though
// the number would fit.
template <typename T>
const T& Value::Checked(ValueKind requested) const {
    const T* held = TryGet<T>();
    if (held == nullptr) {
        ThrowWrongKind(requested);
    }
    return *held;
}

bool Value::AsBool() const {
    return Checked<bool>(ValueKind::Bool);
}
std::int32_t Value::AsInt32() const {
    return Checked<std::int32_t>(ValueKind::Int32);
}
std::int64_t Value::AsInt64() const {
    return Checked<std::int64_t>(ValueKind::Int64);
}
std::uint32_t Value::AsUInt32() const {
    return Checked<std::uint32_t>(ValueKind::UInt32);
}
double Value::AsDouble() const {
    return Checked<double>(ValueKind::Double);
}

const std::string& Value::AsString() const {
    return Checked<std::string>(ValueKind::String);
}
// as_const selects the const overload, which does the check; without it this function would call
// itself forever. Casting const away is valid because this overload runs only on a non-const
// Value. The other mutable accessors work the same way.
std::string& Value::AsString() {
    return const_cast<std::string&>(std::as_const(*this).AsString());
}

const Value::Bytes& Value::AsBytes() const {
    return Checked<Bytes>(ValueKind::Bytes);
}
Value::Bytes& Value::AsBytes() {
    return const_cast<Bytes&>(std::as_const(*this).AsBytes());
}

// The variant stores a SetBox, not a ValueSet, so the reference returned here is to the set inside
// the box.
const plat::ValueSet& Value::AsValueSet() const {
    return Checked<plat::ValueSet>(ValueKind::ValueSet);
}
plat::ValueSet& Value::AsValueSet() {
    return const_cast<plat::ValueSet&>(std::as_const(*this).AsValueSet());
}

const Value::Array& Value::AsArray() const {
    return Checked<Array>(ValueKind::Array);
}
Value::Array& Value::AsArray() {
    return const_cast<Array&>(std::as_const(*this).AsArray());
}

// Kinds must match before contents are compared, so an Int32 5 and an Int64 5 are unequal. Sets
// and arrays compare their contents, which brings nested values back here.
bool operator==(const Value& left, const Value& right) {
    if (left.Kind() != right.Kind()) {
        return false;
    }
    switch (left.Kind()) {
        case ValueKind::Null:
            return true;
        case ValueKind::Bool:
            return left.AsBool() == right.AsBool();
        case ValueKind::Int32:
            return left.AsInt32() == right.AsInt32();
        case ValueKind::Int64:
            return left.AsInt64() == right.AsInt64();
        case ValueKind::UInt32:
            return left.AsUInt32() == right.AsUInt32();
        case ValueKind::Double: {
            const double a = left.AsDouble();
            const double b = right.AsDouble();
            // Plain comparison makes NaN unequal to itself; the second test lets a value holding
            // NaN equal its own copy or its JSON round trip. Zero and negative zero also count as
            // equal.
            return a == b || (std::isnan(a) && std::isnan(b));
        }
        case ValueKind::String:
            return left.AsString() == right.AsString();
        case ValueKind::Bytes:
            return left.AsBytes() == right.AsBytes();
        case ValueKind::ValueSet:
            return left.AsValueSet() == right.AsValueSet();
        case ValueKind::Array:
            return left.AsArray() == right.AsArray();
    }
    return false;
}

// ---- ValueSet ----

std::vector<ValueSet::Entry>::const_iterator ValueSet::Locate(std::string_view key) const noexcept {
    // A linear scan that yields the end iterator on a miss. Lookup cost grows with the number of
    // entries, and Insert pays it on each call.
    return std::find_if(entries_.begin(), entries_.end(),
                        [key](const Entry& entry) { return entry.first == key; });
}

// Returns true when the key existed and its value was replaced, false when an entry was added. A
// replaced key keeps its place: inserting a, b, then a again leaves the order a, b.
bool ValueSet::Insert(std::string key, Value value) {
    if (Value* existing = Find(key)) {
        *existing = std::move(value);
        return true;
    }
    // Growing the vector may move its entries, so pointers and references obtained from Find or At
    // must not be kept across an insertion.
    entries_.emplace_back(std::move(key), std::move(value));
    return false;
}

bool ValueSet::Contains(std::string_view key) const noexcept {
    return Locate(key) != end();
}

// Gives null for an absent key, where At throws instead. The pointer refers into the entry vector
// and does not own the value.
const Value* ValueSet::Find(std::string_view key) const noexcept {
    const auto found = Locate(key);
    return found == end() ? nullptr : &found->second;
}

Value* ValueSet::Find(std::string_view key) noexcept {
    return const_cast<Value*>(std::as_const(*this).Find(key));
}

const Value& ValueSet::At(std::string_view key) const {
    const Value* value = Find(key);
    if (value == nullptr) {
        throw ArgumentException("The key '" + std::string(key) +
                                "' was not present in the value set.");
    }
    return *value;
}

Value& ValueSet::At(std::string_view key) {
    return const_cast<Value&>(std::as_const(*this).At(key));
}

bool ValueSet::Remove(std::string_view key) {
    const auto found = Locate(key);
    if (found == end()) {
        return false;
    }
    // Later entries move down one place, which keeps their order but leaves pointers to them
    // referring to the wrong entry.
    entries_.erase(found);
    return true;
}

// ---- JSON form ----

namespace {

using Json = nlohmann::ordered_json;

namespace Tags {
// These names are the stored format, shared by ValueToJson and JsonReader. Changing one makes text
// written earlier unreadable. They are separate from the capitalised names of KindName, which
// serve messages.
constexpr std::string_view Null = "null";
constexpr std::string_view Bool = "bool";
constexpr std::string_view Int32 = "int32";
constexpr std::string_view Int64 = "int64";
constexpr std::string_view UInt32 = "uint32";
constexpr std::string_view Double = "double";
constexpr std::string_view String = "string";
constexpr std::string_view Bytes = "bytes";
constexpr std::string_view ValueSet = "valueset";
constexpr std::string_view Array = "array";
}  // namespace Tags

constexpr std::string_view kTypeMember = "type";
constexpr std::string_view kValueMember = "value";
constexpr std::string_view kNaN = "NaN";
constexpr std::string_view kInfinity = "Infinity";
constexpr std::string_view kNegativeInfinity = "-Infinity";

// ---- base64 (RFC 4648 section 4, padded) ----

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs up to three bytes into a 24-bit group and writes it as four 6-bit digits. The single byte
// 0x4D gives the group 0x4D0000, digits 19 and 16, and so the text "TQ==".
std::string EncodeBase64(const Value::Bytes& bytes) {
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (count > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (count > 2) group |= bytes[i + 2];
        text += kBase64Alphabet[(group >> 18) & 0x3F];
        text += kBase64Alphabet[(group >> 12) & 0x3F];
        text += count > 1 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
        text += count > 2 ? kBase64Alphabet[group & 0x3F] : '=';
    }
    return text;
}

// Gives -1 for a character outside the alphabet. That includes '=', which is how DecodeBase64
// refuses padding in the wrong place.
int Base64Digit(char c) noexcept {
    const auto position = kBase64Alphabet.find(c);
    return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

// Only the canonical encoding is accepted (no whitespace, padding only at the end, unused bits
// zero), so that every accepted text is what EncodeBase64 writes for its bytes.
std::optional<Value::Bytes> DecodeBase64(std::string_view text) {
    // Empty text passes this test and decodes to an empty byte vector, which callers must tell
    // apart from the nullopt that marks a failure.
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    Value::Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::size_t padding = 0;
        // Only the last group may be padded. An '=' anywhere else is left to the digit lookup and
        // refused there, as in "T===", whose second character is still read as a digit.
        if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            int digit = 0;
            if (j < 4 - padding) {
                digit = Base64Digit(text[i + j]);
                if (digit < 0) return std::nullopt;
            }
            // Padded positions shift in zeros, so the group is always 24 bits wide and the bytes
            // sit at the same offsets in each case.
            group = (group << 6) | static_cast<std::uint32_t>(digit);
        }
        // The bits below the last real byte must be zero. "TQ==" gives 0x4D0000 and passes; "TR=="
        // gives 0x4D1000 and is refused, since both would otherwise decode to the byte 0x4D.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return bytes;
}

// ---- writing ----

Json SetToJson(const ValueSet& set);

// JSON has no notation for NaN or infinity, and the library would dump them as null, which
// ReadDouble refuses. They are written as strings instead, and finite values as plain numbers.
Json DoubleToJson(double value) {
    if (std::isnan(value)) return Json(kNaN);
    if (std::isinf(value)) return Json(value > 0 ? kInfinity : kNegativeInfinity);
    return Json(value);
}

// An Int32 5 becomes {"type":"int32","value":5}, while a null value has only the type member. The
// tag is what lets a reader tell an Int32 from an Int64 or a Double holding the same number.
Json ValueToJson(const Value& value) {
    Json tagged = Json::object();
    const auto put = [&tagged](std::string_view tag, Json payload) {
        tagged[std::string(kTypeMember)] = tag;
        tagged[std::string(kValueMember)] = std::move(payload);
    };
    switch (value.Kind()) {
        case ValueKind::Null:
            tagged[std::string(kTypeMember)] = Tags::Null;
            break;
        case ValueKind::Bool:
            put(Tags::Bool, value.AsBool());
            break;
        case ValueKind::Int32:
            put(Tags::Int32, value.AsInt32());
            break;
        case ValueKind::Int64:
            put(Tags::Int64, value.AsInt64());
            break;
        case ValueKind::UInt32:
            put(Tags::UInt32, value.AsUInt32());
            break;
        case ValueKind::Double:
            put(Tags::Double, DoubleToJson(value.AsDouble()));
            break;
        case ValueKind::String:
            put(Tags::String, value.AsString());
            break;
        case ValueKind::Bytes:
            put(Tags::Bytes, EncodeBase64(value.AsBytes()));
            break;
        case ValueKind::ValueSet:
            put(Tags::ValueSet, SetToJson(value.AsValueSet()));
            break;
        case ValueKind::Array: {
            Json elements = Json::array();
            for (const Value& element : value.AsArray()) {
                elements.push_back(ValueToJson(element));
            }
            put(Tags::Array, std::move(elements));
            break;
        }
    }
    return tagged;
}

Json SetToJson(const ValueSet& set) {
    Json object = Json::object();
    for (const auto& [key, value] : set) {
        // Keys are unique in a set, because Insert replaces existing ones, so no assignment here
        // overwrites an earlier member. The ordered JSON type keeps the entries in the set's
        // order.
        object[key] = ValueToJson(value);
    }
    return object;
}

// ---- reading ----

class JsonReader {
public:
    // Depth counts containers, with the outermost set as 1. The values of a set are read at the
    // set's own depth, and only a nested set or array adds one.
    ValueSet ReadSet(const Json& json, const std::string& path, int depth) const {
        if (!json.is_object()) {
            Fail(path, "expected a JSON object of entries, found " + std::string(json.type_name()));
        }
        CheckDepth(path, depth);
        ValueSet set;
        for (const auto& [key, member] : json.items()) {
            set.Insert(key, ReadValue(member, Child(path, key), depth));
        }
        return set;
    }

private:
    // Being noreturn, this may stand as the last statement of the readers below, which return a
    // value on every other path.
    [[noreturn]] static void Fail(const std::string& path, const std::string& problem) {
        throw FormatException("Invalid ValueSet JSON at " + path + ": " + problem + ".");
    }

    // Extends the path as reading descends: the first element of an array stored under a is
    // reported as $["a"][0].
    static std::string Child(const std::string& path, const std::string& key) {
        return path + "[\"" + key + "\"]";
    }

    static void CheckDepth(const std::string& path, int depth) {
        if (depth > ValueSet::kMaxNestingDepth) {
            Fail(path,
                 "nested deeper than " + std::to_string(ValueSet::kMaxNestingDepth) + " levels");
        }
    }

    // Fails for a value that is not a JSON integer, so 3.0 is refused even for an int32, and for
    // one that does not fit, such as -1 for a uint32.
    template <typename Integer>
    static Integer ReadInteger(const Json& payload, const std::string& path, std::string_view tag) {
        // Must come before the signed test, which is also true for unsigned numbers. Reading
        // 9223372036854775808 as signed would wrap to a negative number; as unsigned it correctly
        // fails the int64 range check.
        if (payload.is_number_unsigned()) {
            const auto number = payload.get<std::uint64_t>();
            if (std::in_range<Integer>(number)) return static_cast<Integer>(number);
        } else if (payload.is_number_integer()) {
            const auto number = payload.get<std::int64_t>();
            if (std::in_range<Integer>(number)) return static_cast<Integer>(number);
        } else {
            Fail(path, "a " + std::string(tag) + " value must be a JSON integer, found " +
                           std::string(payload.type_name()));
        }
        Fail(path, payload.dump() + " is outside the range of " + std::string(tag));
    }

    // Any JSON number is accepted, so the integer 3 reads as 3.0. The three texts must match
    // exactly, including case.
    static double ReadDouble(const Json& payload, const std::string& path) {
        if (payload.is_number()) return payload.get<double>();
        if (payload.is_string()) {
            const auto& text = payload.get_ref<const std::string&>();
            if (text == kNaN) return std::numeric_limits<double>::quiet_NaN();
            if (text == kInfinity) return std::numeric_limits<double>::infinity();
            if (text == kNegativeInfinity) return -std::numeric_limits<double>::infinity();
        }
        Fail(path,
             "a double value must be a JSON number or \"NaN\", \"Infinity\" or "
             "\"-Infinity\"");
    }

    // The result refers into the payload, so it is valid only while that JSON node lives
    // unchanged.
    static const std::string& ReadText(const Json& payload, const std::string& path,
                                       std::string_view tag) {
        if (!payload.is_string()) {
            Fail(path, "a " + std::string(tag) + " value must be a JSON string, found " +
                           std::string(payload.type_name()));
        }
        return payload.get_ref<const std::string&>();
    }

    Value ReadValue(const Json& tagged, const std::string& path, int depth) const {
        if (!tagged.is_object()) {
            Fail(path, "expected a tagged value {\"type\": ..., \"value\": ...}, found " +
                           std::string(tagged.type_name()));
        }
        const auto type = tagged.find(kTypeMember);
        if (type == tagged.end() || !type->is_string()) {
            Fail(path, "the tagged value has no text member \"type\"");
        }
        const auto& tag = type->get_ref<const std::string&>();
        // Runs before the payload lookup, so a misspelt "value" is reported by its own name and
        // not as a missing member.
        for (const auto& [name, member] : tagged.items()) {
            if (name != kTypeMember && name != kValueMember) {
                Fail(path, "unexpected member \"" + name + "\" in a tagged value");
            }
        }
        const auto payload = tagged.find(kValueMember);
        // Handled before the check for a missing payload, since null is the one type that may omit
        // "value". An explicit JSON null there is accepted too.
        if (tag == Tags::Null) {
            if (payload != tagged.end() && !payload->is_null()) {
                Fail(path, "a null value carries no \"value\"");
            }
            return Value();
        }
        if (payload == tagged.end()) {
            Fail(path, "the " + tag + " value has no member \"value\"");
        }
        return ReadPayload(tag, *payload, path, depth);
    }

    Value ReadPayload(const std::string& tag, const Json& payload, const std::string& path,
                      int depth) const {
        if (tag == Tags::Bool) {
            if (!payload.is_boolean()) Fail(path, "a bool value must be true or false");
            return Value(payload.get<bool>());
        }
        if (tag == Tags::Int32) return Value(ReadInteger<std::int32_t>(payload, path, tag));
        if (tag == Tags::Int64) return Value(ReadInteger<std::int64_t>(payload, path, tag));
        if (tag == Tags::UInt32) return Value(ReadInteger<std::uint32_t>(payload, path, tag));
        if (tag == Tags::Double) return Value(ReadDouble(payload, path));
        if (tag == Tags::String) return Value(ReadText(payload, path, tag));
        if (tag == Tags::Bytes) {
            // Failure is an empty optional, not an empty vector, so empty text is a valid bytes
            // value of length zero.
            auto bytes = DecodeBase64(ReadText(payload, path, tag));
            if (!bytes) Fail(path, "a bytes value must be canonical padded base64 text");
            return Value(std::move(*bytes));
        }
        // ReadSet checks the increased depth itself, whereas the array branch below has to call
        // CheckDepth before it reserves or reads elements.
        if (tag == Tags::ValueSet) return Value(ReadSet(payload, path, depth + 1));
        if (tag == Tags::Array) {
            if (!payload.is_array()) {
                Fail(path, "an array value must be a JSON array, found " +
                               std::string(payload.type_name()));
            }
            CheckDepth(path, depth + 1);
            Value::Array elements;
            elements.reserve(payload.size());
            for (std::size_t i = 0; i < payload.size(); ++i) {
                elements.push_back(
                    ReadValue(payload[i], path + "[" + std::to_string(i) + "]", depth + 1));
            }
            return Value(std::move(elements));
        }
        // Tags are compared exactly, so "Int32" ends here although "int32" is known.
        Fail(path, "unknown value type \"" + tag + "\"");
    }
};

// Each nesting level of values is two JSON levels (the container and the tagged value object);
// deeper text is refused while parsing, before it is built.
constexpr int kMaxJsonDepth = 2 * ValueSet::kMaxNestingDepth + 2;

}  // namespace

Json ValueSet::ToJson() const {
    return SetToJson(*this);
}

// Starts at path $ and depth 1, the values that the messages and the nesting limit count from. A
// repeated key cannot be noticed here, because the JSON object already holds one member per key.
ValueSet ValueSet::FromJson(const Json& json) {
    return JsonReader().ReadSet(json, "$", 1);
}

std::string ValueSet::ToJsonString() const {
    // Strings are not checked when values are stored or when the tree is built. The library finds
    // invalid UTF-8 only in dump, and its error is kept as the inner exception.
    try {
        return ToJson().dump();
    } catch (const nlohmann::json::type_error&) {
        throw FormatException(
            "The value set cannot be written as JSON: a key or String value is "
            "not valid UTF-8.",
            std::current_exception());
    }
}

ValueSet ValueSet::FromJsonString(std::string_view text) {
    // The parser keeps the first position and the last value of a repeated key; a repeated key
    // would silently drop an entry, so it is refused here. One key set per open object.
    std::vector<std::set<std::string>> open_objects;
    const Json::parser_callback_t check = [&open_objects](int depth, Json::parse_event_t event,
                                                          Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start:
                // The root has depth 0, so a set at nesting level n opens at 2(n - 1) and its
                // tagged values at 2n - 1. Permitted input stays below this bound, and CheckDepth
                // applies the exact limit afterwards.
                if (depth >= kMaxJsonDepth) {
                    throw FormatException("Invalid ValueSet JSON: nested deeper than " +
                                          std::to_string(kMaxNestingDepth) + " levels.");
                }
                // Arrays get no key set, and only object_end pops one, so the back of the vector
                // belongs to the innermost open object. The same key may thus appear in an outer
                // and an inner object.
                if (event == Json::parse_event_t::object_start) open_objects.emplace_back();
                break;
            case Json::parse_event_t::object_end:
                open_objects.pop_back();
                break;
            case Json::parse_event_t::key: {
                const auto& key = parsed.get_ref<const std::string&>();
                if (!open_objects.back().insert(key).second) {
                    throw FormatException("Invalid ValueSet JSON: the key \"" + key +
                                          "\" appears twice in one object.");
                }
                break;
            }
            default:
                break;
        }
        // Returning false would make the parser discard the element.
        return true;
    };
    Json json;
    try {
        json = Json::parse(text.begin(), text.end(), check);
    } catch (const nlohmann::json::exception& error) {
        throw FormatException("Invalid ValueSet JSON text: " + std::string(error.what()),
                              std::current_exception());
    }
    return FromJson(json);
}

}  // namespace plat
