/*
 * Pins down the behaviour of ObjectDictionary and StringDictionary, two insertion-ordered maps
 * that are filled from value sets or key by key. Object dictionaries keep the kind of each value,
 * while string dictionaries turn it into text. Both are handed to scripts, so equality is tested
 * through wrapped native objects. The factory tests cover the ways to build an object dictionary
 * and the trip back to a value set.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "LinkdeckPwa/WebObjects/DataStructures/ObjectDictionaryFactory.h"
#include "LinkdeckPwa/WebObjects/ObjectDictionary.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects {
namespace {

using plat::jsengine::NativeObject;
using plat::jsengine::ScriptAny;

// Equals takes a script value, so a dictionary has to be wrapped as a native object before it can
// be compared.
template <typename T>
ScriptAny Any(std::shared_ptr<T> object) {
    return NativeObject::Of(std::move(object));
}

// Builds a new set on each call, so two dictionaries made from it have equal contents but share
// nothing. The insertion order text, flag, number is what the ToString test expects.
plat::ValueSet Mixed() {
    plat::ValueSet set;
    set.Insert("text", "hello");
    set.Insert("flag", true);
    set.Insert("number", 2.5);
    return set;
}

// The first value wins: a second SetKey returns false and leaves 1 in place. An absent key reads
// as empty text instead of throwing, so only HasKey can tell it from a key that holds empty text.
TEST(DictionaryTest, SetKeyOnlyAddsAndAbsentKeysReadEmpty) {
    ObjectDictionary objects;
    EXPECT_TRUE(objects.SetKey("k", 1));
    EXPECT_FALSE(objects.SetKey("k", 2));
    EXPECT_EQ(objects.Get("k"), plat::Value(1));
    EXPECT_EQ(objects.Count(), 1);
    EXPECT_EQ(objects.Get("absent"), plat::Value(""));
    EXPECT_FALSE(objects.HasKey("absent"));
    EXPECT_FALSE(objects.HasKey("K"));  // ordinal

    StringDictionary texts;
    EXPECT_TRUE(texts.SetKey("k", "1"));
    EXPECT_FALSE(texts.SetKey("k", "2"));
    EXPECT_EQ(texts.Get("k"), "1");
    EXPECT_EQ(texts.Get("absent"), "");
}

TEST(DictionaryTest, KeysKeepInsertionOrder) {
    ObjectDictionary objects;
    // The order b, a, c is neither ascending nor descending, so a sorted container underneath
    // would be noticed. Keys and exported value set must both follow it.
    for (const char* key : {"b", "a", "c"}) {
        objects.SetKey(key, key);
    }
    EXPECT_EQ(objects.GetKeys(), (std::vector<std::string>{"b", "a", "c"}));
    const plat::ValueSet set = objects.ToValueSet();
    ASSERT_EQ(set.Size(), 3u);
    EXPECT_EQ(set.begin()->first, "b");
}

// A null key, unlike an absent one, is an error for reading as well as for writing, and it must
// leave the dictionary unchanged.
TEST(DictionaryTest, NullKeyIsAnArgumentError) {
    ObjectDictionary objects;
    StringDictionary texts;
    EXPECT_THROW(objects.SetKey(std::nullopt, 1), plat::ArgumentNullException);
    EXPECT_THROW(static_cast<void>(objects.Get(std::nullopt)), plat::ArgumentNullException);
    EXPECT_THROW(static_cast<void>(objects.HasKey(std::nullopt)), plat::ArgumentNullException);
    EXPECT_THROW(texts.SetKey(std::nullopt, "x"), plat::ArgumentNullException);
    EXPECT_THROW(static_cast<void>(texts.Get(std::nullopt)), plat::ArgumentNullException);
    EXPECT_EQ(objects.Count(), 0);
}

TEST(DictionaryTest, Equality) {
    plat::ValueSet one;
    one.Insert("a", 1);
    // Starts as a copy and gains one entry, so the two sets differ only in their count.
    plat::ValueSet two = one;
    two.Insert("b", 2);
    plat::ValueSet otherValue;
    otherValue.Insert("a", std::int64_t{1});  // same number, other kind

    struct Case {
        const char* name;
        ScriptAny left;
        ScriptAny right;
        bool equal;
    };
    const auto objects = [](const plat::ValueSet& set) {
        return std::make_shared<ObjectDictionary>(set);
    };
    const auto texts = [](const plat::ValueSet& set) {
        return std::make_shared<StringDictionary>(set);
    };
    // Equality needs the same dictionary type, the same count and the same kind of value: int 1
    // and a 64-bit 1 are not equal, and object and text dictionaries differ in both directions.
    // The last two rows pass something that is no dictionary, which must give false and not throw.
    const std::vector<Case> cases = {
        {"objects from one set", Any(objects(Mixed())), Any(objects(Mixed())), true},
        {"texts from one set", Any(texts(Mixed())), Any(texts(Mixed())), true},
        {"both empty objects", Any(objects({})), Any(objects({})), true},
        {"both empty texts", Any(texts({})), Any(texts({})), true},
        {"object vs text dictionary", Any(objects(one)), Any(texts(one)), false},
        {"text vs object dictionary", Any(texts(one)), Any(objects(one)), false},
        {"differing counts", Any(objects(one)), Any(objects(two)), false},
        {"value of another kind", Any(objects(one)), Any(objects(otherValue)), false},
        {"plain value", Any(objects({})), ScriptAny(plat::Value()), false},
        {"null object", Any(objects({})), ScriptAny(NativeObject()), false},
    };
    for (const auto& c : cases) {
        // The left side must be a wrapped dictionary, since std::get throws on a plain value. The
        // right side may be anything.
        const auto& native = std::get<NativeObject>(c.left);
        // The static pointer cast checks nothing at run time, so the stored type has to select the
        // branch. A third dictionary type on the left would need a branch of its own.
        const bool equal = native.Type() == typeid(ObjectDictionary)
                               ? std::static_pointer_cast<ObjectDictionary>(native.Pointer())->Equals(c.right)
                               : std::static_pointer_cast<StringDictionary>(native.Pointer())->Equals(c.right);
        EXPECT_EQ(equal, c.equal) << c.name;
    }
}

// Two dictionaries with equal contents have different hash codes, and adding a key does not change
// the code. It identifies the instance and says nothing about the contents.
TEST(DictionaryTest, HashCodeIsPerInstanceAndStable) {
    ObjectDictionary first(Mixed());
    ObjectDictionary second(Mixed());
    const std::int32_t hash = first.GetHashCode();
    first.SetKey("more", 1);
    EXPECT_EQ(first.GetHashCode(), hash);
    EXPECT_NE(second.GetHashCode(), hash);
}

// Entries take the form [key]: [value] and are joined by a comma and a space; an empty dictionary
// gives empty text.
TEST(DictionaryTest, ToStringWritesEachEntryInOrder) {
    EXPECT_EQ(ObjectDictionary().ToString(), "");
    EXPECT_EQ(ObjectDictionary(Mixed()).ToString(),
              "[text]: [hello], [flag]: [True], [number]: [2.5]");
}

TEST(DictionaryTest, StringDictionaryStoresTheTextFormOfEachKind) {
    plat::ValueSet nested;
    nested.Insert("x", 1);
    nested.Insert("y", "z");
    struct Case {
        plat::Value value;
        std::string text;
    };
    // The numbers probe the limits of each kind. 9007199254740993 is 2^53 + 1, which a double
    // cannot hold, so a detour through double would change its last digit. 4000000000 is above the
    // signed 32-bit maximum of 2147483647 and would turn negative there. Whole doubles lose their
    // fraction, bytes become Base64, nested sets and arrays become JSON, and an empty value
    // becomes empty text.
    const std::vector<Case> cases = {
        {"text", "text"},
        {true, "True"},
        {false, "False"},
        {-7, "-7"},
        {std::int64_t{9'007'199'254'740'993}, "9007199254740993"},
        {std::uint32_t{4'000'000'000U}, "4000000000"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {2.0, "2"},
        {plat::Value::Bytes{1, 2, 3, 255}, "AQID/w=="},
        {nested, R"({"x":1,"y":"z"})"},
        {plat::Value::Array{1, "a", plat::Value()}, R"([1,"a",null])"},
        {plat::Value(), ""},
    };
    plat::ValueSet set;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The position serves as the key, so the loop below can match each stored text to its
        // case.
        set.Insert(std::to_string(i), cases[i].value);
    }
    const StringDictionary texts(set);
    // Checked first, because a dropped entry would otherwise read as empty text and could pass for
    // the last case.
    ASSERT_EQ(texts.Count(), static_cast<std::int32_t>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(texts.Get(std::to_string(i)), cases[i].text) << "case " << i;
    }
}

TEST(DictionaryTest, FactoryMakesDictionaries) {
    using DataStructures::ObjectDictionaryFactory;
    const auto empty = ObjectDictionaryFactory::CreateFromDictionary({});
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_TRUE(empty->ToValueSet().Empty());
    EXPECT_EQ(ObjectDictionaryFactory().Create()->Count(), 0);

    // The key b occurs twice. The first entry keeps both its place and its value, so the keys are
    // b, a and Get("b") gives "1", not "3".
    const auto filled = ObjectDictionaryFactory::CreateFromDictionary({{"b", "1"}, {"a", "2"}, {"b", "3"}});
    EXPECT_EQ(filled->GetKeys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(filled->Get("b"), plat::Value("1"));
    // Going from value set to dictionary and back must lose neither order nor value kinds.
    EXPECT_EQ(ObjectDictionaryFactory::CreateFromValueSet(Mixed())->ToValueSet(), Mixed());
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects
