// The six map proxies, one typed suite: a new map, the key walk and its native calls,
// lookups and writes, copying out and its checks, the owned key vector, enumeration, and
// text outside Latin; then what is particular to KVStoreMap.

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/common/Containers.h"
#include "CoreSwigUwp/common/KVStore.h"

namespace Brindlewave::Swig::testing {
namespace {

using namespace common;

// One typed suite runs the same tests on six map types, and helpers hide how their keys and values
// differ. KeyOf and MakeValue turn small numbers into real keys and values, and KeyName and
// ValueName turn them back, so expectations can be written as text like "k0=v0" for any of the
// maps. Failures become text as well, through Outcome and Describe, which lets tables hold results
// and exceptions in one column. The last part leaves the typed suite to test KVStoreMap, whose
// values are borrowed proxies over native stores and so raise questions of ownership and identity.
const std::string kCyrillic = "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87";  // a Cyrillic word
// The four-byte sequence at the end lies outside the basic plane and takes two units in UTF-16, so
// a conversion that treats one unit as one character would damage it.
const std::string kOutsideBmp = " \xE6\xBC\xA2\xF0\x9F\x98\x80";   // CJK and an emoji

// Only maps named here get keys outside Latin; the other text maps keep plain ASCII keys.
template <class M>
constexpr bool kWideKeys =
    std::is_same_v<M, MapWStringString> || std::is_same_v<M, MapWstringWstring>;
template <class M>
constexpr bool kWideValues =
    std::is_same_v<M, MapStringWString> || std::is_same_v<M, MapWstringWstring> ||
    std::is_same_v<M, MapUintWString>;

// Keys in the core's order for ascending i (0..9).
template <class M>
typename M::key_type KeyOf(int i) {
    if constexpr (std::is_same_v<M, MapUintWString>) {
        // The numbers start above the signed 32-bit maximum, so these keys must be treated as
        // unsigned both when passed and when ordered. KeyOf(5) is 4000000005.
        return 4000000000u + static_cast<std::uint32_t>(i);
    } else if constexpr (kWideKeys<M>) {
        // The digit stands before the shared tail, so it alone decides the order. That holds for
        // one digit only: as text, "10" would sort before "2".
        return Text(kCyrillic + std::to_string(i) + kOutsideBmp);
    } else {
        return Text("k" + std::to_string(i));
    }
}

// A value to write, and what it reads back as. KVStoreMap writes stores tagged with i.
template <class M>
auto MakeValue(int i) {
    // The return type differs by map: an owning KVStore here, a Text in the other branches.
    // Callers take it with auto and pass it on through Param.
    if constexpr (std::is_same_v<M, KVStoreMap>) {
        KVStore store;
        store.setStringAt("tag", "v" + std::to_string(i));
        return store;
    } else if constexpr (kWideValues<M>) {
        return Text(kCyrillic + " v" + std::to_string(i) + kOutsideBmp);
    } else {
        return Text("v" + std::to_string(i));
    }
}
// Adapts a value from MakeValue to what Add and set accept, a pointer for stores and the text
// itself for the other maps. The result may refer to the holder, so the holder has to live until
// the map call returns.
template <class M, class Holder>
typename M::mapped_param Param(const Holder& holder) {
    if constexpr (std::is_same_v<M, KVStoreMap>) {
        return &holder;
    } else {
        return holder;
    }
}
// "v<i>" for the value written as MakeValue(i), whatever the map.
template <class M>
std::string ValueName(const typename M::mapped_type& value) {
    if constexpr (std::is_same_v<M, KVStoreMap>) {
        return value.getStringAt("tag").value_or("<no tag>");
    } else {
        for (int i = 0; i < 10; ++i) {
            if (value == MakeValue<M>(i)) {
                return "v" + std::to_string(i);
            }
        }
        return value ? "<other>" : "<none>";
    }
}
// Works backwards from KeyOf by trying its ten keys, so a test can print a key without knowing its
// type.
template <class M>
std::string KeyName(const typename M::key_type& key) {
    for (int i = 0; i < 10; ++i) {
        if (key == KeyOf<M>(i)) {
            return "k" + std::to_string(i);
        }
    }
    return "<other key>";
}

// Goes through Add, which throws if the key is already present. Store below goes through set,
// which replaces the value, so the two are not interchangeable in the tables.
template <class M>
void Put(M& map, int key, int value) {
    // A named local keeps the value alive during the call, because for stores Param returns its
    // address.
    const auto holder = MakeValue<M>(value);
    map.Add(KeyOf<M>(key), Param<M>(holder));
}
template <class M>
void Store(M& map, int key, int value) {
    const auto holder = MakeValue<M>(value);
    map.set(KeyOf<M>(key), Param<M>(holder));
}
// Keys 0..n-1 with values 0..n-1.
template <class M>
M Filled(int n) {
    M map;
    for (int i = 0; i < n; ++i) {
        Put(map, i, i);
    }
    return map;
}
// "k0=v0 k1=v1" read through Keys and get.
template <class M>
std::string Content(const M& map) {
    // The text is gathered through Keys and get and not through the enumerator, so it can serve as
    // an independent check on the map after an operation. An empty map gives an empty string.
    std::string text;
    for (const auto& key : map.Keys()) {
        text += (text.empty() ? "" : " ") + KeyName<M>(key) + "=" + ValueName<M>(map.get(key));
    }
    return text;
}
template <class M>
std::string PairName(const typename M::value_type& pair) {
    return KeyName<M>(pair.first) + "=" + ValueName<M>(pair.second);
}

// The call log holds entry names as strings, so the row's name is converted for direct comparison.
template <class Row>
std::string EntryName() {
    return std::string(Row::name);
}

// Turns an outcome into the text the tables expect: "nothing" for no failure, otherwise the type
// name and message, with the parameter name in brackets for argument failures.
std::string Describe(const std::exception_ptr& failure) {
    if (!failure) {
        return "nothing";
    }
    std::string text = TypeOf(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const plat::ArgumentException& error) {
        // This handler stands before the general one because the first match wins; in the other
        // order the parameter name would be lost. An empty name still prints its brackets, as in
        // kTooLarge.
        text += " [" + error.ParamName() + "] " + error.Message();
    } catch (const plat::Exception& error) {
        text += " " + error.Message();
    }
    return text;
}
// Catches whatever the call throws and hands it back as a pointer, or null on success. Tests can
// then compare failure and success in one expression.
template <class Call>
std::exception_ptr Outcome(Call&& call) {
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

const std::string kTooLarge =
    "System.ArgumentException [] Number of elements to copy is too large.";
// These texts are compared whole, type name included, so the exact wording of the messages is part
// of what the suite pins down.
const std::string kNotStarted = "System.InvalidOperationException Enumeration not started.";
const std::string kFinished = "System.InvalidOperationException Enumeration finished.";
const std::string kModified = "System.InvalidOperationException Collection modified.";
// What the stand-in core raises for a key it lacks.
const std::string kAbsentKey = "System.ArgumentOutOfRangeException [key] key not found";

template <class M>
class MapProxies : public BridgeTest {};

using MapTypes = ::testing::Types<MapStringString, MapStringWString, MapWStringString,
                                  MapWstringWstring, MapUintWString, KVStoreMap>;
TYPED_TEST_SUITE(MapProxies, MapTypes);

TYPED_TEST(MapProxies, ANewMapIsEmptyAndMakesNoIterator) {
    using M = TypeParam;
    using Traits = typename M::traits_type;
    M map;
    EXPECT_TRUE(map.OwnsNative());
    EXPECT_EQ(map.Count(), 0);
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.IsReadOnly());
    // The log starts after the plain queries, so it holds just the calls made by Keys and Values.
    core::ScopedCallLog log;
    EXPECT_TRUE(map.Keys().empty());
    EXPECT_TRUE(map.Values().empty());
    for (const auto& call : log.Take()) {
        // For an empty map the iterator is never begun, so there is none to destroy either.
        EXPECT_NE(call, EntryName<typename Traits::IteratorBegin>());
    }
    auto enumerator = map.GetEnumerator();
    // Current fails on both sides of the walk, but with different messages: "not started" before
    // the first MoveNext, and "finished" after it has returned false.
    EXPECT_EQ(Describe(Outcome([&] { (void)enumerator.Current(); })), kNotStarted);
    EXPECT_FALSE(enumerator.MoveNext());
    EXPECT_EQ(Describe(Outcome([&] { (void)enumerator.Current(); })), kFinished);
    EXPECT_EQ(map.begin(), map.end());
}

TYPED_TEST(MapProxies, KeysAreTheCountThenOneIteratorAskedThatManyTimes) {
    using M = TypeParam;
    using Traits = typename M::traits_type;
    // The map is filled before the log opens, so the writes do not appear in it.
    const auto map = Filled<M>(3);
    core::ScopedCallLog log;
    const auto keys = map.Keys();
    const auto next = EntryName<typename Traits::NextKey>();
    // The full sequence is compared, so order and number both count: one size call, one begin,
    // three next calls for three keys, one destroy. There is no extra next call to detect the end,
    // which makes the count the only bound of the loop.
    EXPECT_EQ(log.Take(),
              (std::vector<std::string>{EntryName<typename Traits::Size>(),
                                        EntryName<typename Traits::IteratorBegin>(), next, next,
                                        next, EntryName<typename Traits::IteratorDestroy>()}));
    // The size is asserted first because the loop below indexes the vector.
    ASSERT_EQ(keys.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(KeyName<M>(keys[static_cast<std::size_t>(i)]), "k" + std::to_string(i));
    }
}

TYPED_TEST(MapProxies, LookupsAndWritesFollowTheirRules) {
    using M = TypeParam;
    struct Case {
        std::string name;
        // Returns a short text for a result. If the call throws, the described exception takes its
        // place, so the next field can hold either kind of outcome.
        std::function<std::string(M&)> act;  // what the call gave, or threw
        std::string expected;
        std::string contentAfter;
    };
    const std::vector<Case> cases = {
        {"TryGetValue of an absent key",
         [](M& m) {
             // The lookup must also leave no exception pending, since a leftover one could surface
             // in a later, unrelated call. That is why the count is part of the result.
             auto value = m.TryGetValue(KeyOf<M>(7));
             return std::string(value ? "a value" : "none") + ", pending " +
                    std::to_string(CommonPINVOKE::SWIGPendingException::PendingCount());
         },
         "none, pending 0", "k0=v0 k1=v1"},
        {"TryGetValue of a present key",
         [](M& m) { return ValueName<M>(*m.TryGetValue(KeyOf<M>(1))); }, "v1", "k0=v0 k1=v1"},
        {"get of an absent key", [](M& m) { return ValueName<M>(m.get(KeyOf<M>(7))); }, kAbsentKey,
         "k0=v0 k1=v1"},
        {"Add of a present key throws at once", [](M& m) { return Put(m, 1, 5), "added"; },
         "System.ArgumentException [key] An item with the same key has already been added.",
         "k0=v0 k1=v1"},
        {"set of a present key replaces silently", [](M& m) { return Store(m, 1, 5), "set"; },
         "set", "k0=v0 k1=v5"},
        {"set of a new key adds", [](M& m) { return Store(m, 2, 5), "set"; }, "set",
         "k0=v0 k1=v1 k2=v5"},
        {"Add of a pair",
         [](M& m) {
             // The pair takes over the value and is gone when the call ends. The content is read
             // afterwards and still shows v6 under k3, so the map keeps its own copy.
             auto value = MakeValue<M>(6);
             m.Add(typename M::value_type(KeyOf<M>(3), std::move(value)));
             return "added";
         },
         "added", "k0=v0 k1=v1 k3=v6"},
        {"Remove of an absent key", [](M& m) { return m.Remove(KeyOf<M>(7)) ? "true" : "false"; },
         "false", "k0=v0 k1=v1"},
        {"Remove of a key", [](M& m) { return m.Remove(KeyOf<M>(0)) ? "true" : "false"; }, "true",
         "k1=v1"},
        {"Contains of the stored pair",
         [](M& m) {
             // The value is read from the map itself because stores match by native address. A
             // newly made store with equal content would not count as the stored pair.
             return m.Contains({KeyOf<M>(1), m.get(KeyOf<M>(1))}) ? "true" : "false";
         },
         "true", "k0=v0 k1=v1"},
        {"Contains of another value",
         [](M& m) {
             return m.Contains({KeyOf<M>(1), MakeValue<M>(0)}) ? "true" : "false";
         },
         "false", "k0=v0 k1=v1"},
        {"Contains of an absent key reads it",
         [](M& m) {
             // Unlike ContainsKey and TryGetValue, Contains reads the value under the key, so an
             // absent key raises the core's failure instead of giving false.
             return m.Contains({KeyOf<M>(7), MakeValue<M>(0)}) ? "true" : "false";
         },
         kAbsentKey, "k0=v0 k1=v1"},
        {"Remove of a pair with another value",
         [](M& m) {
             // A pair is removed only if its value matches too; here k1 holds v1 and the pair says
             // v0, so the map stays as it was.
             return m.Remove({KeyOf<M>(1), MakeValue<M>(0)}) ? "true" : "false";
         },
         "false", "k0=v0 k1=v1"},
        {"Remove of the stored pair",
         [](M& m) {
             return m.Remove({KeyOf<M>(1), m.get(KeyOf<M>(1))}) ? "true" : "false";
         },
         "true", "k0=v0"},
        {"ContainsKey",
         [](M& m) {
             // std::to_string prints a bool as 1 or 0, so "10" means that key 0 is present and key
             // 7 is not.
             return std::to_string(m.ContainsKey(KeyOf<M>(0))) +
                    std::to_string(m.ContainsKey(KeyOf<M>(7)));
         },
         "10", "k0=v0 k1=v1"},
        {"Clear", [](M& m) { return m.Clear(), std::to_string(m.empty()); }, "1", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets a new map with k0=v0 and k1=v1, so the order of the table does not
        // matter.
        auto map = Filled<M>(2);
        std::string got;
        const auto failure = Outcome([&] { got = test.act(map); });
        EXPECT_EQ(failure ? Describe(failure) : got, test.expected);
        // The content is checked after failures as well, which shows that a refused operation
        // changed nothing.
        EXPECT_EQ(Content(map), test.contentAfter);
        EXPECT_EQ(map.Count(), static_cast<std::int32_t>(map.Keys().size()));
    }
}

TYPED_TEST(MapProxies, CopyToChecksTheRoomWithoutOverflowThenWritesInKeyOrder) {
    using M = TypeParam;
    struct Case {
        std::string name;
        std::size_t length;
        std::int32_t arrayIndex;
        // Selects the overload without an index, which writes from the start of the array.
        bool shortForm;
        std::string expected;  // pairs, "-" for an untouched position, or the failure
    };
    // The map holds three pairs, so a start of 2 in an array of 4 needs 5 places and fails, while
    // a start of 1 needs exactly 4 and fits. A start of INT32_MAX plus 3 would overflow a signed
    // 32-bit sum, so the check must not be done that way. A negative start fails with its own
    // message, which names the argument.
    const Case cases[] = {
        {"3 into 4 at 2", 4, 2, false, kTooLarge},
        {"3 into 4 at 1", 4, 1, false, "- k0=v0 k1=v1 k2=v2"},
        {"exact fit", 3, 0, true, "k0=v0 k1=v1 k2=v2"},
        {"one short", 2, 0, true, kTooLarge},
        {"negative arrayIndex", 4, -1, false,
         "System.ArgumentOutOfRangeException [arrayIndex] Value is less than zero"},
        {"arrayIndex INT32_MAX", 4, INT32_MAX, false, kTooLarge},
    };
    const auto map = Filled<M>(3);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Positions begin as default pairs. KeyOf never yields a default key, so such a key marks
        // a place that was not written and prints as "-".
        std::vector<typename M::value_type> array(test.length);
        const auto failure = Outcome([&] {
            if (test.shortForm) {
                map.CopyTo(array);
            } else {
                map.CopyTo(array, test.arrayIndex);
            }
        });
        std::string written;
        for (const auto& pair : array) {
            written += (written.empty() ? "" : " ") +
                       (pair.first == typename M::key_type{} ? "-" : PairName<M>(pair));
        }
        if (failure) {
            EXPECT_EQ(Describe(failure), test.expected);
            // The room is checked before the first write, so a failed copy leaves the array
            // untouched and not half filled.
            EXPECT_EQ(written.find('='), std::string::npos) << "nothing written";
        } else {
            EXPECT_EQ(written, test.expected);
        }
    }
}

TYPED_TEST(MapProxies, GetKeysGivesAnOwnedVectorOfTheKeys) {
    using M = TypeParam;
    auto map = Filled<M>(3);
    auto keys = map.getKeys();
    ASSERT_TRUE(keys);
    EXPECT_TRUE(keys->OwnsNative());
    // The target is sized from the vector's count, an exact fit for the copy that starts at
    // position 0.
    std::vector<typename M::key_type> copied(static_cast<std::size_t>(keys->Count()));
    keys->CopyTo(copied);
    EXPECT_EQ(copied, map.Keys());
    // Clearing and disposing the vector must not reach the map, because its keys are copies.
    keys->Clear();
    keys->Dispose();
    EXPECT_EQ(Content(map), "k0=v0 k1=v1 k2=v2");
}

TYPED_TEST(MapProxies, CopiesAreOwnedAndIndependentAndDisposeDeletesOnce) {
    using M = TypeParam;
    auto map = Filled<M>(2);
    M copy(&map);
    EXPECT_TRUE(copy.OwnsNative());
    // The source is emptied after copying, so the content read next can only come from the copy.
    map.Clear();
    EXPECT_EQ(Content(copy), "k0=v0 k1=v1");
    EXPECT_THROW(M(static_cast<const M*>(nullptr)), plat::ArgumentNullException);

    // The live total is used here since the map type varies. Two calls to Dispose lower it by one,
    // and the count falls by one even for KVStoreMap, whose copy held two stores.
    const auto liveBefore = core::TotalLive();
    copy.Dispose();
    copy.Dispose();
    EXPECT_EQ(core::TotalLive(), liveBefore - 1);
    // A second proxy over the same address, without ownership: disposing it leaves the total and
    // the map as they were.
    M borrowed(map.CPtr(), false);
    borrowed.Dispose();
    EXPECT_EQ(core::TotalLive(), liveBefore - 1);
    EXPECT_TRUE(map.empty());
}

// ---- enumeration ------------------------------------------------------------------------

enum class Op { MoveNext, Current, Reset, Dispose, Add, Set, Remove };
// MoveNext expects "true"/"false" or a failure; Current "k<i>=v<j>" or a message; Reset ""
// or a message. Add puts key `a` with value `b`; Set stores value `b` under key `a`.
struct Step {
    Op op;
    // Stays empty for steps that give no result, such as Add and Set, and the runner compares it
    // with an empty outcome.
    std::string expect;
    int a = 0;
    int b = 0;
};
struct EnumerationCase {
    std::string name;
    // The number of pairs in the map when the enumerator is created.
    int initial;
    std::vector<Step> steps;
};

// The scripts name keys and values by number only, so one table serves all six map types. A local
// static is built on the first call, when the message constants above are already initialised.
const std::vector<EnumerationCase>& EnumerationCases() {
    // A change in count is noticed and a swap is not. With two keys, adding k5 makes the count 3,
    // so MoveNext gives false, and Current and Reset throw, though that Reset still puts the
    // enumerator back to "not started". With three keys, removing k1 and adding k5 leaves 3, so
    // the walk goes on, asks for k1 and gets the core's missing-key failure.
    static const std::vector<EnumerationCase> cases = {
        {"new", 2, {{Op::Current, kNotStarted}}},
        {"empty", 0, {{Op::MoveNext, "false"}, {Op::Current, kFinished}}},
        {"to the end",
         2,
         {{Op::MoveNext, "true"},
          {Op::Current, "k0=v0"},
          {Op::MoveNext, "true"},
          {Op::Current, "k1=v1"},
          {Op::MoveNext, "false"},
          {Op::Current, kFinished},
          {Op::MoveNext, "false"},
          {Op::Current, kFinished}}},
        {"add during the walk",
         2,
         {{Op::MoveNext, "true"},
          {Op::Add, "", 5, 5},
          {Op::MoveNext, "false"},
          {Op::Current, kModified},
          {Op::Reset, kModified},
          {Op::Current, kNotStarted},
          {Op::MoveNext, "false"}}},
        {"remove during the walk",
         3,
         {{Op::MoveNext, "true"},
          {Op::Remove, "", 2},
          {Op::MoveNext, "false"},
          {Op::Current, kModified}}},
        {"a replaced value is read anew",
         3,
         {{Op::MoveNext, "true"},
          {Op::Set, "", 1, 7},
          {Op::Set, "", 2, 8},
          {Op::Current, "k0=v0"},
          {Op::MoveNext, "true"},
          {Op::Current, "k1=v7"}}},
        {"a key swapped for another keeps the count and throws the core's failure",
         3,
         {{Op::MoveNext, "true"},
          {Op::Remove, "", 1},
          {Op::Add, "", 5, 5},
          {Op::MoveNext, kAbsentKey}}},
        {"reset keeps the old key copy",
         2,
         {{Op::Remove, "", 0}, {Op::Add, "", 5, 5}, {Op::Reset, ""}, {Op::MoveNext, kAbsentKey}}},
        {"dispose", 2, {{Op::MoveNext, "true"}, {Op::Dispose, ""}, {Op::Current, kNotStarted}}},
    };
    return cases;
}

// Runs each script on a new map and enumerator. The enumerator keeps the key list it was created
// with, even across Reset, and reads a value only when it reaches its key: after k1 is set to v7,
// a walk standing on k0 then gives k1=v7.
TYPED_TEST(MapProxies, EnumeratorFollowsItsStateMachine) {
    using M = TypeParam;
    for (const auto& test : EnumerationCases()) {
        SCOPED_TRACE(test.name);
        auto map = Filled<M>(test.initial);
        auto enumerator = map.GetEnumerator();
        for (std::size_t i = 0; i < test.steps.size(); ++i) {
            const auto& step = test.steps[i];
            // The step number joins the case name in a failure message, which matters because one
            // script repeats the same operation several times.
            SCOPED_TRACE("step " + std::to_string(i));
            std::string outcome;
            // The whole step runs inside Outcome, so an exception from a map write is compared in
            // the same way as one from the enumerator.
            const auto failure = Outcome([&] {
                switch (step.op) {
                    case Op::MoveNext:
                        outcome = enumerator.MoveNext() ? "true" : "false";
                        break;
                    case Op::Current:
                        outcome = PairName<M>(enumerator.Current());
                        break;
                    case Op::Reset:
                        enumerator.Reset();
                        break;
                    case Op::Dispose:
                        enumerator.Dispose();
                        break;
                    case Op::Add:
                        Put(map, step.a, step.b);
                        break;
                    case Op::Set:
                        Store(map, step.a, step.b);
                        break;
                    case Op::Remove:
                        map.Remove(KeyOf<M>(step.a));
                        break;
                }
            });
            EXPECT_EQ(failure ? Describe(failure) : outcome, step.expect);
        }
    }
}

TYPED_TEST(MapProxies, RangeForAndValuesWalkInKeyOrder) {
    using M = TypeParam;
    const auto map = Filled<M>(3);
    std::string walked;
    // The range-for goes through begin and end on a const map, a separate way in from the explicit
    // enumerator tested above.
    for (const auto& pair : map) {
        walked += PairName<M>(pair) + " ";
    }
    EXPECT_EQ(walked, "k0=v0 k1=v1 k2=v2 ");
    std::string values;
    for (const auto& value : map.Values()) {
        values += ValueName<M>(value) + " ";
    }
    EXPECT_EQ(values, "v0 v1 v2 ");
}

TYPED_TEST(MapProxies, AFailingStepOfValuesLeavesNothingBehind) {
    using M = TypeParam;
    using Traits = typename M::traits_type;
    const auto map = Filled<M>(3);
    // The fault is armed on the lookup entry, so the walk over the keys succeeds and the failure
    // comes while Values is reading values.
    core::InjectFaults(EntryName<typename Traits::GetItem>(), {{core::FaultKind::IO, "step", ""}});
    EXPECT_EQ(Describe(Outcome([&] { (void)map.Values(); })), "System.IO.IOException step");
}

TYPED_TEST(MapProxies, TextOutsideLatinRoundTripsAsKeysAndValues) {
    using M = TypeParam;
    // KVStoreMap is left out because its values are stores, with no text to compare or set to
    // none.
    if constexpr (!std::is_same_v<M, KVStoreMap>) {
        auto map = Filled<M>(2);
        const auto keys = map.Keys();
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[1], KeyOf<M>(1));
        EXPECT_EQ(map.get(KeyOf<M>(1)), MakeValue<M>(1));
        if constexpr (kWideKeys<M>) {
            // Equality with KeyOf alone would also hold if both sides lacked the characters, so
            // their presence is checked directly.
            EXPECT_NE(keys[1]->find(kOutsideBmp), std::string::npos);
        }
        if constexpr (kWideValues<M>) {
            EXPECT_NE(map.get(KeyOf<M>(1))->find(kOutsideBmp), std::string::npos);
        }
        // None values are values like any other.
        map.set(KeyOf<M>(4), std::nullopt);
        EXPECT_EQ(map.get(KeyOf<M>(4)), std::nullopt);
        EXPECT_TRUE(map.Contains({KeyOf<M>(4), std::nullopt}));
        std::string walked;
        for (const auto& pair : map) {
            walked += PairName<M>(pair) + " ";
        }
        EXPECT_EQ(walked, "k0=v0 k1=v1 k4=<none> ");
    }
}

// ---- KVStoreMap -------------------------------------------------------------------------

class KVStoreMaps : public BridgeTest {};

TEST_F(KVStoreMaps, EveryReadIsANewBorrowedProxyOverTheOneStoredValue) {
    auto map = Filled<KVStoreMap>(1);
    auto first = map.get("k0");
    auto second = map.get("k0");
    EXPECT_NE(&first, &second);
    // Two proxies, one native store. What is written through one can therefore be read through the
    // other.
    EXPECT_EQ(first.CPtr(), second.CPtr());
    EXPECT_FALSE(first.OwnsNative());
    EXPECT_FALSE(second.OwnsNative());
    const auto storesBefore = core::Counts("KVStore");
    first.Dispose();
    EXPECT_EQ(core::Counts("KVStore").deleted, storesBefore.deleted);
    EXPECT_EQ(second.getStringAt("tag"), "v0");
    second.Dispose();
    // After both proxies are disposed the value can be read again, so the stored element was not
    // harmed.
    EXPECT_EQ(map.get("k0").getStringAt("tag"), "v0");
}

// A pair of this map matches only if its value points at the very store held under the key. Equal
// content in another store is not enough.
TEST_F(KVStoreMaps, PairsMatchByTheNativeStoreNotByContent) {
    auto map = Filled<KVStoreMap>(2);
    const auto original = MakeValue<KVStoreMap>(1);  // the same content, another store
    // The pair wraps the other store without owning it, so when the pair goes away it does not
    // delete what original still owns.
    EXPECT_FALSE(map.Contains({"k1", KVStore(original.CPtr(), false)}));
    EXPECT_FALSE(map.Remove({"k1", KVStore(original.CPtr(), false)}));
    EXPECT_FALSE(map.Contains({"k1", map.get("k0")}));
    EXPECT_TRUE(map.Contains({"k1", map.get("k1")}));
    EXPECT_TRUE(map.Remove({"k1", map.get("k1")}));
    EXPECT_EQ(Content(map), "k0=v0");
}

TEST_F(KVStoreMaps, SetAndAddAreCheckedAndTakeNullableStores) {
    KVStoreMap map;
    EXPECT_THROW(map.set("k", nullptr), plat::ArgumentNullException);
    EXPECT_THROW(map.Add("k", nullptr), plat::ArgumentNullException);
    // Once thrown, the failure must be gone from the pending state, or a later call could raise it
    // a second time.
    EXPECT_EQ(CommonPINVOKE::SWIGPendingException::PendingCount(), 0);
    EXPECT_FALSE(map.TryGetValue("k").has_value());
}

TEST_F(KVStoreMaps, TheMapOfAStoreIsBorrowedAndNeverDeletes) {
    KVStore store;
    const auto child = MakeValue<KVStoreMap>(3);
    store.setKVStoreAt("child", &child);
    store.setBoolAt("flag", true);
    const auto mapsBefore = core::Counts("KVStoreMap");
    {
        auto map = store.getKVStoreMap();
        EXPECT_FALSE(map.OwnsNative());
        // The map shows entries of different kinds side by side: the nested store "child" and the
        // bool "flag".
        EXPECT_EQ(map.Count(), 2);
        EXPECT_EQ(map.get("child").getStringAt("tag"), "v3");
        const auto other = MakeValue<KVStoreMap>(4);
        // Writing through the borrowed map changes the store itself. The added value is copied,
        // since "added" is still readable after other has gone out of scope with the block.
        map.Add("added", &other);
        map.Dispose();
    }
    EXPECT_EQ(core::Counts("KVStoreMap").deleted, mapsBefore.deleted);
    EXPECT_TRUE(store.getBoolAt("flag"));
    ASSERT_TRUE(store.getKVStoreAt("added"));
    EXPECT_EQ(store.getKVStoreAt("added")->getStringAt("tag"), "v4");
}

TEST_F(KVStoreMaps, UsingAViewAfterItsOwnerIsGoneIsReportedByTheCore) {
    // Held by pointer so the store can be destroyed on purpose while the map proxy over it is
    // still in scope.
    auto store = std::make_unique<KVStore>();
    const auto child = MakeValue<KVStoreMap>(0);
    store->setKVStoreAt("child", &child);
    auto map = store->getKVStoreMap();
    auto value = map.get("child");
    // Removing the entry retires the element that value points at, although the proxy itself still
    // holds the address.
    map.Remove("child");
    {
        // The recorder has its own block, so the first report does not mix with the one expected
        // after the store is gone.
        core::ScopedMisuseRecorder misuse;
        (void)value.getStringAt("tag");
        ASSERT_EQ(misuse.Reports().size(), 1u);
        EXPECT_EQ(misuse.Reports()[0].expected, "KVStore");
    }
    store.reset();
    core::ScopedMisuseRecorder misuse;
    // The core answers 0 for a map whose store no longer exists and reports the type it expected
    // at that address.
    EXPECT_EQ(map.Count(), 0);
    ASSERT_EQ(misuse.Reports().size(), 1u);
    EXPECT_EQ(misuse.Reports()[0].expected, "KVStoreMap");
}

TEST_F(KVStoreMaps, DataOfAStoreIsAFullByteVector) {
    KVStore store;
    const std::vector<std::uint8_t> bytes = {1, 2, 250};
    const ByteVector data{std::span<const std::uint8_t>(bytes)};
    store.setDataAt("d", &data);
    auto view = store.getDataAt("d");
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->OwnsNative());
    std::vector<std::uint8_t> read(3);
    view->CopyTo(read);
    EXPECT_EQ(read, bytes);
    // The view is borrowed but writable: the new byte lands in the store's own vector, so a later
    // view counts 3 + 1 = 4.
    view->Add(7);
    EXPECT_EQ(store.getDataAt("d")->Count(), 4);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
