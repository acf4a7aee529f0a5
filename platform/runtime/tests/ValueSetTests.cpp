/*
 * Pins down the tagged Value type, the insertion-ordered ValueSet built from it, and their JSON
 * form. The value tests establish that kinds never convert into one another and that equality
 * compares kind as well as content. The JSON tests lean on that equality: a set is written, read
 * back and compared, with separate checks for details equality hides, such as the sign of zero.
 * RoundTripCases supplies the good values, while Tagged and DeepArrays build malformed text that
 * must end in a FormatException.
 */
#include "plat/ValueSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plat/Exception.h"

namespace plat {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::string_literals;

// Returns the keys in iteration order, so tests can check order as well as membership.
std::vector<std::string> Keys(const ValueSet& set) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : set) keys.push_back(key);
    return keys;
}

ValueSet RoundTrip(const ValueSet& set) {
    return ValueSet::FromJsonString(set.ToJsonString());
}

// The value under "set" then "deep" is an Int64 two levels down, which lets the copy test edit
// deep inside and the JSON tests cover nesting.
ValueSet Nested() {
    ValueSet inner;
    inner.Insert("deep", Value(std::int64_t{-7}));
    ValueSet set;
    set.Insert("name", "inner");
    set.Insert("set", inner);
    set.Insert("empty", ValueSet());
    return set;
}

TEST(ValueTest, ImplicitConstructionPicksTheExpectedKind) {
    const std::string text = "s";
    // Aggregate initialization copy-initializes `value`, so a constructor that became explicit
    // would stop this table compiling. The rows cover easily confused overloads: a char becomes
    // Int32, a float widens to Double, and a literal must pick String although a pointer also
    // converts to bool.
    const struct {
        Value value;
        ValueKind kind;
    } cases[] = {
        {Value(), ValueKind::Null},
        {nullptr, ValueKind::Null},
        {true, ValueKind::Bool},
        {5, ValueKind::Int32},
        {'a', ValueKind::Int32},
        {5L, ValueKind::Int64},
        {std::int64_t{5}, ValueKind::Int64},
        {5u, ValueKind::UInt32},
        {2.5, ValueKind::Double},
        {2.5f, ValueKind::Double},
        {"literal", ValueKind::String},
        {"", ValueKind::String},
        {text, ValueKind::String},
        {std::string_view(text), ValueKind::String},
        {Value::Bytes{1, 2}, ValueKind::Bytes},
        {ValueSet(), ValueKind::ValueSet},
        {Value::Array{1, "two"}, ValueKind::Array},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.Kind(), c.kind) << KindName(c.kind);
    }
    // A bare nullptr gives a Null value, but a null pointer typed as const char* is rejected.
    EXPECT_THROW(Value(static_cast<const char*>(nullptr)), ArgumentNullException);
}

TEST(ValueTest, GetterOfAnotherKindThrowsNamingBothKinds) {
    const struct {
        Value value;
        // Lambdas without captures convert to this plain function pointer, so a row can name its
        // getter directly.
        void (*get)(const Value&);
        std::string_view actual;
        std::string_view requested;
    } cases[] = {
        {std::int64_t{5}, [](const Value& v) { (void)v.AsInt32(); }, "Int64", "Int32"},
        {5, [](const Value& v) { (void)v.AsInt64(); }, "Int32", "Int64"},
        {5, [](const Value& v) { (void)v.AsUInt32(); }, "Int32", "UInt32"},
        {5, [](const Value& v) { (void)v.AsDouble(); }, "Int32", "Double"},
        {1, [](const Value& v) { (void)v.AsBool(); }, "Int32", "Bool"},
        {Value(), [](const Value& v) { (void)v.AsString(); }, "Null", "String"},
        {"text", [](const Value& v) { (void)v.AsBytes(); }, "String", "Bytes"},
        {Value::Array{}, [](const Value& v) { (void)v.AsValueSet(); }, "Array", "ValueSet"},
        {ValueSet(), [](const Value& v) { (void)v.AsArray(); }, "ValueSet", "Array"},
    };
    for (const auto& c : cases) {
        try {
            c.get(c.value);
            // Reached only when the getter returned, for example by widening an Int32 to Int64
            // instead of refusing.
            ADD_FAILURE() << "no exception reading " << c.requested << " from " << c.actual;
        } catch (const InvalidOperationException& error) {
            EXPECT_THAT(error.what(), AllOf(HasSubstr(std::string(c.actual)),
                                            HasSubstr(std::string(c.requested))));
        }
    }
}

TEST(ValueTest, TryGetReturnsTheValueOnlyForItsOwnKind) {
    Value number = 5;
    ASSERT_NE(number.TryGet<std::int32_t>(), nullptr);
    EXPECT_EQ(*number.TryGet<std::int32_t>(), 5);
    // Even a lossless widening is refused; the requested type must be the stored one.
    EXPECT_EQ(number.TryGet<std::int64_t>(), nullptr);
    EXPECT_EQ(number.TryGet<ValueSet>(), nullptr);

    Value set = Nested();
    ASSERT_NE(set.TryGet<ValueSet>(), nullptr);
    // TryGet points into the value itself, so the insertion shows up when the set is read again.
    set.TryGet<ValueSet>()->Insert("added", true);
    EXPECT_TRUE(set.AsValueSet().Contains("added"));
}

TEST(ValueTest, EqualityNeedsTheSameKindAndValue) {
    // Puts look-alikes from different kinds side by side, such as false, 0, 0u and 0.0, or 5, 5u,
    // 5.0 and "5". Two entries that compared equal would break the i == j rule below.
    const std::vector<Value> pairwise_different = {
        Value(),
        false,
        0,
        std::int64_t{0},
        0u,
        0.0,
        "",
        Value::Bytes{},
        ValueSet(),
        Value::Array{},
        5,
        std::int64_t{5},
        5u,
        5.0,
        "5",
        true,
        Value::Array{Value()},
    };
    for (std::size_t i = 0; i < pairwise_different.size(); ++i) {
        for (std::size_t j = 0; j < pairwise_different.size(); ++j) {
            // Compares every pair in both orders and each entry with itself: 17 * 17 = 289 checks,
            // of which 17 must be equal.
            EXPECT_EQ(pairwise_different[i] == pairwise_different[j], i == j) << i << " vs " << j;
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Unlike the built-in == on doubles, NaN equals NaN here. Without that, a set holding NaN
    // could never compare equal to its own round trip.
    EXPECT_EQ(Value(nan), Value(nan));
    EXPECT_EQ(Value(0.0), Value(-0.0));
    EXPECT_NE(Value(Value::Array{1, 2}), Value(Value::Array{2, 1}));
    EXPECT_NE(Value(Value::Array{1}), Value(Value::Array{std::int64_t{1}}));
}

TEST(ValueTest, CopiesAreDeepAndMovedFromIsNull) {
    Value original = Nested();
    Value copy = original;
    // Edits two levels down, where a shallow copy would share the inner set and change the
    // original's -7 too.
    copy.AsValueSet().At("set").AsValueSet().Insert("deep", 1);
    EXPECT_EQ(original.AsValueSet().At("set").AsValueSet().At("deep"), Value(std::int64_t{-7}));
    EXPECT_NE(copy, original);

    Value moved = std::move(original);
    EXPECT_EQ(moved.Kind(), ValueKind::ValueSet);
    EXPECT_TRUE(original.IsNull());  // NOLINT(bugprone-use-after-move): documented state
    // A moved-from value can be assigned again and is then an ordinary value.
    original = moved;
    EXPECT_EQ(original, moved);
}

TEST(ValueSetTest, InsertKeepsPositionOnReplaceAndAppendsNewKeys) {
    ValueSet set;
    EXPECT_TRUE(set.Empty());
    // Insert returns whether it replaced an existing entry, so a new key gives false.
    EXPECT_FALSE(set.Insert("b", 1));
    EXPECT_FALSE(set.Insert("a", 2));
    EXPECT_FALSE(set.Insert("c", 3));
    EXPECT_TRUE(set.Insert("a", "replaced"));
    // Replacing "a" left it in the middle, although its kind changed from Int32 to String.
    EXPECT_THAT(Keys(set), ElementsAre("b", "a", "c"));
    EXPECT_EQ(set.At("a"), Value("replaced"));

    EXPECT_TRUE(set.Remove("b"));
    EXPECT_FALSE(set.Remove("b"));
    EXPECT_FALSE(set.Insert("b", 4));
    // Once removed, "b" counts as a new key, so it returns at the end instead of its old first
    // place.
    EXPECT_THAT(Keys(set), ElementsAre("a", "c", "b"));
    EXPECT_EQ(set.Size(), 3u);
}

TEST(ValueSetTest, LookupIsExactAndMissingKeysAreReported) {
    ValueSet set;
    set.Insert("Key", 1);
    set.Insert("", 2);
    EXPECT_TRUE(set.Contains("Key"));
    EXPECT_FALSE(set.Contains("key"));
    EXPECT_EQ(set.Find("key"), nullptr);
    ASSERT_NE(set.Find(""), nullptr);
    EXPECT_EQ(*set.Find(""), Value(2));

    // At gives a reference into the set, and assigning through it may change the entry's kind.
    set.At("Key") = "changed";
    EXPECT_EQ(set.At("Key"), Value("changed"));
    try {
        (void)std::as_const(set).At("missing");
        ADD_FAILURE() << "no exception for a missing key";
    } catch (const ArgumentException& error) {
        EXPECT_THAT(error.what(), HasSubstr("'missing'"));
    }
}

TEST(ValueSetTest, EqualityIncludesOrder) {
    ValueSet ab;
    ab.Insert("a", 1);
    ab.Insert("b", 2);
    ValueSet ba;
    ba.Insert("b", 2);
    ba.Insert("a", 1);
    // Same pairs, different insertion order, so the sets are unequal.
    EXPECT_NE(ab, ba);
    ValueSet same = ba;
    EXPECT_EQ(same, ba);
    // Replacing keeps the position, so the sets now differ only in kind: Int64 1 against Int32 1.
    same.Insert("a", std::int64_t{1});
    EXPECT_NE(same, ba);
}

// The name serves as both the entry's key and the label in failure messages. Names must be unique,
// because WholeSetKeepsOrder puts all cases in one set and a repeated name would replace the
// earlier entry.
struct RoundTripCase {
    std::string name;
    Value value;
};

std::vector<RoundTripCase> RoundTripCases() {
    Value::Bytes every_octet;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never reach 256.
    for (int i = 0; i < 256; ++i) every_octet.push_back(static_cast<std::uint8_t>(i));
    using I32 = std::numeric_limits<std::int32_t>;
    using I64 = std::numeric_limits<std::int64_t>;
    using D = std::numeric_limits<double>;
    // The rows aim at the edges of the encoding. One, two and three bytes give Base64 with two,
    // one and no padding characters. The s suffix on string_special keeps the text after its
    // embedded NUL, which a plain literal would cut off. string_like_tag looks like a tagged value
    // but must come back as text, and double_integral must not return as an integer.
    return {
        {"null", Value()},
        {"true", true},
        {"false", false},
        {"int32_zero", 0},
        {"int32_min", I32::min()},
        {"int32_max", I32::max()},
        {"int64_min", I64::min()},
        {"int64_max", I64::max()},
        {"int64_small", std::int64_t{5}},
        {"uint32_zero", 0u},
        {"uint32_max", std::numeric_limits<std::uint32_t>::max()},
        {"double_fraction", 0.1},
        {"double_integral", 5.0},
        {"double_max", D::max()},
        {"double_lowest", D::lowest()},
        {"double_denormal", D::denorm_min()},
        {"double_nan", D::quiet_NaN()},
        {"double_inf", D::infinity()},
        {"double_minus_inf", -D::infinity()},
        {"string_empty", ""},
        {"string_special", "quote\" back\\ tab\t nul\0 end"s},
        {"string_unicode", "gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80"},
        {"string_like_tag", "{\"type\":\"int32\",\"value\":5}"},
        {"bytes_empty", Value::Bytes{}},
        {"bytes_one", Value::Bytes{0xFF}},
        {"bytes_two", Value::Bytes{0x00, 0xFE}},
        {"bytes_three", Value::Bytes{1, 2, 3}},
        {"bytes_every_octet", every_octet},
        {"set_empty", ValueSet()},
        {"set_nested", Nested()},
        {"array_empty", Value::Array{}},
        {"array_mixed", Value::Array{Value(), 1, std::int64_t{1}, 1u, 1.0, "1", Value::Bytes{1}}},
        {"array_nested", Value::Array{Value::Array{}, Value::Array{Value::Array{2}}, Nested()}},
    };
}

TEST(ValueSetJsonTest, EveryKindSurvivesTheRoundTrip) {
    for (const auto& c : RoundTripCases()) {
        ValueSet set;
        set.Insert(c.name, c.value);
        const ValueSet back = RoundTrip(set);
        EXPECT_EQ(back, set) << c.name << ": " << set.ToJsonString();
        // Must be an ASSERT, since At below throws when the key is missing.
        ASSERT_TRUE(back.Contains(c.name)) << c.name;
        EXPECT_EQ(back.At(c.name).Kind(), c.value.Kind()) << c.name;
        // Repeats the trip through the JSON object alone, without writing and parsing text.
        EXPECT_EQ(ValueSet::FromJson(set.ToJson()), set) << c.name;
    }
}

TEST(ValueSetJsonTest, DetailsThatEqualityDoesNotShowSurvive) {
    ValueSet set;
    set.Insert("negative_zero", -0.0);
    set.Insert("nan", std::numeric_limits<double>::quiet_NaN());
    const ValueSet back = RoundTrip(set);
    // 0.0 and -0.0 compare equal as values, so a lost sign would pass the round-trip test; signbit
    // reveals it.
    EXPECT_TRUE(std::signbit(back.At("negative_zero").AsDouble()));
    EXPECT_TRUE(std::isnan(back.At("nan").AsDouble()));
}

TEST(ValueSetJsonTest, WholeSetKeepsOrder) {
    ValueSet set;
    for (const auto& c : RoundTripCases()) set.Insert(c.name, c.value);
    // "z" goes in before "a", so output sorted by key would fail the order check.
    set.Insert("z", 1);
    set.Insert("a", 2);
    const ValueSet back = RoundTrip(set);
    EXPECT_EQ(back, set);
    EXPECT_EQ(Keys(back), Keys(set));
}

TEST(ValueSetJsonTest, WritesTheDocumentedTaggedForm) {
    ValueSet inner;
    inner.Insert("n", Value());
    ValueSet set;
    set.Insert("id", 5);
    set.Insert("big", std::int64_t{-9});
    set.Insert("raw", Value::Bytes{'h', 'i'});
    set.Insert("ratio", std::numeric_limits<double>::infinity());
    set.Insert("sub", inner);
    set.Insert("list", Value::Array{true});
    // Compares the exact text, so member order and spacing count too. The bytes 'h' 'i' (0x68
    // 0x69) encode as "aGk=". Infinity is written as text because JSON has no number for it, and a
    // null carries a type but no value member.
    EXPECT_EQ(set.ToJsonString(),
              R"({"id":{"type":"int32","value":5},"big":{"type":"int64","value":-9},)"
              R"("raw":{"type":"bytes","value":"aGk="},)"
              R"("ratio":{"type":"double","value":"Infinity"},)"
              R"("sub":{"type":"valueset","value":{"n":{"type":"null"}}},)"
              R"("list":{"type":"array","value":[{"type":"bool","value":true}]}})");
}

TEST(ValueSetJsonTest, InvalidUtf8CannotBeWrittenAsText) {
    ValueSet set;
    // 0xFF never occurs in UTF-8. Insert accepts the bytes, and the failure comes only when the
    // set is written.
    set.Insert("bad", std::string("\xFF\xFE"));
    EXPECT_THROW((void)set.ToJsonString(), FormatException);
    ValueSet bad_key;
    // 0xC3 opens a two-byte sequence that never finishes; keys are held to the same rule as
    // values.
    bad_key.Insert(std::string("\xC3"), 1);
    EXPECT_THROW((void)bad_key.ToJsonString(), FormatException);
}

// `value` is pasted in as raw JSON, so text needs its own quotes. Tagged("int32", "5") gives
// {"k":{"type":"int32","value":5}}.
std::string Tagged(std::string_view type, std::string_view value) {
    return R"({"k":{"type":")" + std::string(type) + R"(","value":)" + std::string(value) + "}}";
}

// Wraps a null in `levels` arrays; one level gives
// {"k":{"type":"array","value":[{"type":"null"}]}}. Building text in loops allows depths that
// would be impractical as nested Value objects.
std::string DeepArrays(int levels) {
    std::string text = R"({"k":)";
    for (int i = 0; i < levels; ++i) text += R"({"type":"array","value":[)";
    text += R"({"type":"null"})";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text + "}";
}

TEST(ValueSetJsonTest, MalformedInputIsAFormatException) {
    // The numeric rows sit just past a limit, such as 2147483648 for int32, while
    // 18446744073709551616 is 2^64 and exceeds even an unsigned 64-bit integer. The fraction 1.0
    // is refused although it is whole. "aGl=" would decode to the same two bytes as "aGk=" but
    // leaves an unused low bit set, so accepting it would give one value two spellings. Repeated
    // keys are errors rather than last one wins.
    const struct {
        std::string name;
        std::string text;
    } cases[] = {
        {"empty text", ""},
        {"not json", "hello"},
        {"truncated", R"({"k":{"type":"int32","value":5})"},
        {"trailing content", R"({} {})"},
        {"invalid utf8", "{\"k\":{\"type\":\"string\",\"value\":\"\xFF\"}}"},
        {"top level array", "[]"},
        {"top level number", "5"},
        {"top level null", "null"},
        {"untagged value", R"({"k":5})"},
        {"missing type", R"({"k":{"value":5}})"},
        {"type not text", R"({"k":{"type":5,"value":5}})"},
        {"unknown type", Tagged("int16", "5")},
        {"tag in other case", Tagged("Int32", "5")},
        {"missing value", R"({"k":{"type":"int32"}})"},
        {"extra member", R"({"k":{"type":"int32","value":5,"x":1}})"},
        {"null with value", R"({"k":{"type":"null","value":5}})"},
        {"bool as text", Tagged("bool", R"("true")")},
        {"bool as number", Tagged("bool", "1")},
        {"int32 above range", Tagged("int32", "2147483648")},
        {"int32 below range", Tagged("int32", "-2147483649")},
        {"int32 fractional", Tagged("int32", "1.0")},
        {"int32 as text", Tagged("int32", R"("5")")},
        {"int64 above range", Tagged("int64", "9223372036854775808")},
        {"int64 far above range", Tagged("int64", "18446744073709551616")},
        {"int64 below range", Tagged("int64", "-9223372036854775809")},
        {"uint32 negative", Tagged("uint32", "-1")},
        {"uint32 above range", Tagged("uint32", "4294967296")},
        {"double as other text", Tagged("double", R"("nan")")},
        {"double as null", Tagged("double", "null")},
        {"string as number", Tagged("string", "5")},
        {"bytes as array", Tagged("bytes", "[1,2]")},
        {"bytes bad length", Tagged("bytes", R"("aGk")")},
        {"bytes bad digit", Tagged("bytes", R"("aG!=")")},
        {"bytes padding inside", Tagged("bytes", R"("aG==aGk=")")},
        {"bytes too much padding", Tagged("bytes", R"("a===")")},
        {"bytes non canonical", Tagged("bytes", R"("aGl=")")},
        {"bytes whitespace", Tagged("bytes", R"("aG k=")")},
        {"valueset as array", Tagged("valueset", "[]")},
        {"valueset untagged entry", Tagged("valueset", R"({"x":1})")},
        {"array as object", Tagged("array", "{}")},
        {"array untagged element", Tagged("array", "[1]")},
        {"array bad element deep", Tagged("array", R"([{"type":"null"},{"type":"int32"}])")},
        {"repeated key", R"({"k":{"type":"null"},"k":{"type":"int32","value":1}})"},
        {"repeated tag member", R"({"k":{"type":"int32","type":"null","value":1}})"},
        {"nested too deep", DeepArrays(ValueSet::kMaxNestingDepth)},
        {"nested far too deep", DeepArrays(100000)},
    };
    for (const auto& c : cases) {
        // Another exception type fails the test as well, so parser and range errors must all
        // surface as FormatException.
        EXPECT_THROW((void)ValueSet::FromJsonString(c.text), FormatException) << c.name;
    }
    // With the "nested too deep" row this fixes the limit exactly: kMaxNestingDepth arrays are
    // refused and one fewer is accepted.
    EXPECT_NO_THROW((void)ValueSet::FromJsonString(DeepArrays(ValueSet::kMaxNestingDepth - 1)));
}

TEST(ValueSetJsonTest, ErrorNamesTheOffendingEntry) {
    try {
        (void)ValueSet::FromJsonString(
            R"({"outer":{"type":"valueset","value":{"inner":{"type":"uint32","value":-1}}}})");
        ADD_FAILURE() << "no exception";
    } catch (const FormatException& error) {
        // The bad value sits in "inner" inside "outer", and the message must name both, so the
        // path has to survive the nested reads.
        EXPECT_THAT(error.what(), AllOf(HasSubstr("outer"), HasSubstr("inner")));
    }
}

TEST(ValueSetJsonTest, FromJsonRejectsANonObject) {
    // An already parsed document skips the text parser, so FromJson must check the top-level type
    // itself; an empty object is valid and gives an empty set.
    EXPECT_THROW((void)ValueSet::FromJson(nlohmann::ordered_json::array()), FormatException);
    EXPECT_TRUE(ValueSet::FromJson(nlohmann::ordered_json::object()).Empty());
}

}  // namespace
}  // namespace plat
