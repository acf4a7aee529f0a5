// The five vector proxies, one typed suite: enumeration, copying out and its checks, the
// capacity setter, ownership of the vectors that come out, which members throw the core's
// failures, the operations, and none elements.

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/common/Containers.h"

namespace Brindlewave::Swig::testing {
namespace {

using namespace common;

// Distinct elements per vector, 0..9; wide ones reach outside Latin and the BMP.
template <class V>
typename V::value_type Sample(int i) {
    using T = typename V::value_type;
    if constexpr (std::is_same_v<V, ByteVector>) {
        return static_cast<T>(250 - i);
    } else if constexpr (std::is_same_v<V, IntVector>) {
        return static_cast<T>(-100000 * i - 7);
    } else if constexpr (std::is_same_v<V, UintVector>) {
        return static_cast<T>(4000000000u + i);
    } else if constexpr (std::is_same_v<V, StringVector>) {
        return Text("narrow " + std::to_string(i) + " \xD0\x96");
    } else {
        return Text("\xD0\xBF\xD1\x80\xD0\xB8 " + std::to_string(i) +
                    " \xE6\xBC\xA2\xF0\x9F\x98\x80");
    }
}

// "#k" for sample k.
template <class V>
std::string SampleName(const typename V::value_type& value) {
    for (int i = 0; i < 10; ++i) {
        if (value == Sample<V>(i)) {
            return "#" + std::to_string(i);
        }
    }
    return "a value that is no sample";
}

template <class V>
V Filled(int n) {
    V vector;
    for (int i = 0; i < n; ++i) {
        vector.Add(Sample<V>(i));
    }
    return vector;
}

template <class V>
std::vector<typename V::value_type> Samples(std::initializer_list<int> indexes) {
    std::vector<typename V::value_type> values;
    for (int i : indexes) {
        values.push_back(Sample<V>(i));
    }
    return values;
}

template <class V>
std::vector<typename V::value_type> Elements(const V& vector) {
    std::vector<typename V::value_type> values(static_cast<std::size_t>(vector.Count()));
    vector.CopyTo(values);
    return values;
}

template <class Row>
std::string EntryName() {
    return std::string(Row::name);
}

// A failure's kind, parameter and message in one line, for comparing with a table.
std::string Describe(const std::exception_ptr& failure) {
    if (!failure) {
        return "nothing";
    }
    std::string text = TypeOf(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const plat::ArgumentException& error) {
        text += " [" + error.ParamName() + "] " + error.Message();
    } catch (const plat::Exception& error) {
        text += " " + error.Message();
    }
    return text;
}

const std::string kTooLarge =
    "System.ArgumentException [] Number of elements to copy is too large.";
std::string LessThanZero(const std::string& param) {
    return "System.ArgumentOutOfRangeException [" + param + "] Value is less than zero";
}

template <class V>
class VectorProxies : public BridgeTest {};

using VectorTypes =
    ::testing::Types<ByteVector, IntVector, UintVector, StringVector, WStringVector>;
TYPED_TEST_SUITE(VectorProxies, VectorTypes);

// ---- enumeration ------------------------------------------------------------------------

enum class Op { MoveNext, Current, Reset, Dispose, Add, Set };
// MoveNext expects "true"/"false"; Current "#k" (sample k) or a message; Reset "" or a message.
// Add appends sample `a`; Set stores sample `b` at index `a`.
struct Step {
    Op op;
    std::string expect;
    int a = 0;
    int b = 0;
};
struct EnumerationCase {
    std::string name;
    int initial;
    std::vector<Step> steps;
};

const std::string kNotStarted = "System.InvalidOperationException Enumeration not started.";
const std::string kFinished = "System.InvalidOperationException Enumeration finished.";
const std::string kModified = "System.InvalidOperationException Collection modified.";

const std::vector<EnumerationCase>& EnumerationCases() {
    static const std::vector<EnumerationCase> cases = {
        {"new", 2, {{Op::Current, kNotStarted}}},
        {"empty", 0, {{Op::MoveNext, "false"}, {Op::Current, kFinished}, {Op::MoveNext, "false"}}},
        {"past the end",
         2,
         {{Op::MoveNext, "true"},
          {Op::Current, "#0"},
          {Op::MoveNext, "true"},
          {Op::Current, "#1"},
          {Op::MoveNext, "false"},
          {Op::Current, kFinished},
          {Op::MoveNext, "false"},
          {Op::Current, kFinished}}},
        {"add after a step",
         2,
         {{Op::MoveNext, "true"},
          {Op::Add, "", 5},
          {Op::MoveNext, "false"},
          {Op::Current, kModified},
          {Op::Reset, kModified},
          {Op::Current, kNotStarted},
          {Op::MoveNext, "false"},
          {Op::Reset, kModified}}},
        {"value change undetected",
         3,
         {{Op::MoveNext, "true"},
          {Op::Set, "", 0, 7},
          {Op::Set, "", 1, 8},
          {Op::Current, "#0"},
          {Op::MoveNext, "true"},
          {Op::Current, "#8"}}},
        {"reset of an unchanged vector",
         2,
         {{Op::MoveNext, "true"},
          {Op::MoveNext, "true"},
          {Op::MoveNext, "false"},
          {Op::Reset, ""},
          {Op::Current, kNotStarted},
          {Op::MoveNext, "true"},
          {Op::Current, "#0"}}},
        {"dispose", 2, {{Op::MoveNext, "true"}, {Op::Dispose, ""}, {Op::Current, kNotStarted}}},
    };
    return cases;
}

TYPED_TEST(VectorProxies, EnumeratorFollowsItsStateMachine) {
    using V = TypeParam;
    for (const auto& test : EnumerationCases()) {
        SCOPED_TRACE(test.name);
        auto vector = Filled<V>(test.initial);
        auto enumerator = vector.GetEnumerator();
        for (std::size_t i = 0; i < test.steps.size(); ++i) {
            const auto& step = test.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            std::exception_ptr failure;
            std::string outcome;
            try {
                switch (step.op) {
                    case Op::MoveNext:
                        outcome = enumerator.MoveNext() ? "true" : "false";
                        break;
                    case Op::Current:
                        outcome = SampleName<V>(enumerator.Current());
                        break;
                    case Op::Reset:
                        enumerator.Reset();
                        break;
                    case Op::Dispose:
                        enumerator.Dispose();
                        break;
                    case Op::Add:
                        vector.Add(Sample<V>(step.a));
                        break;
                    case Op::Set:
                        vector.set(step.a, Sample<V>(step.b));
                        break;
                }
            } catch (...) {
                failure = std::current_exception();
            }
            EXPECT_EQ(failure ? Describe(failure) : outcome, step.expect);
        }
    }
}

TYPED_TEST(VectorProxies, RangeForWalksInIndexOrderAndStopsAtACountChange) {
    using V = TypeParam;
    auto vector = Filled<V>(3);
    std::vector<typename V::value_type> seen;
    for (const auto& element : vector) {
        seen.push_back(element);
    }
    EXPECT_EQ(seen, Samples<V>({0, 1, 2}));

    seen.clear();
    for (const auto& element : vector) {
        seen.push_back(element);
        vector.Add(Sample<V>(9));
    }
    EXPECT_EQ(seen, Samples<V>({0}));

    V empty;
    EXPECT_EQ(empty.begin(), empty.end());
}

// ---- copying out ------------------------------------------------------------------------

enum class CopyForm { Full, Whole, At };
struct CopyCase {
    std::string name;
    CopyForm form;
    std::int32_t index;
    std::size_t arrayLength;
    std::int32_t arrayIndex;
    std::int32_t count;
    std::string error;          // empty: succeeds
    std::vector<int> expected;  // sample per position; 9 is the untouched filler
};

const std::vector<CopyCase>& CopyCases() {
    static const std::vector<CopyCase> cases = {
        {"index is checked first", CopyForm::Full, -1, 3, -1, -1, LessThanZero("index"), {}},
        {"then arrayIndex", CopyForm::Full, 0, 3, -1, -1, LessThanZero("arrayIndex"), {}},
        {"then count", CopyForm::Full, 0, 3, 0, -1, LessThanZero("count"), {}},
        {"negatives before the range", CopyForm::Full, 5, 0, 0, -1, LessThanZero("count"), {}},
        {"whole, exact fit", CopyForm::Whole, 0, 3, 0, 0, "", {0, 1, 2}},
        {"whole, one short", CopyForm::Whole, 0, 2, 0, 0, kTooLarge, {}},
        {"at 1, exact fit", CopyForm::At, 0, 4, 1, 0, "", {9, 0, 1, 2}},
        {"at 1, one short", CopyForm::At, 0, 3, 1, 0, kTooLarge, {}},
        {"a middle range", CopyForm::Full, 1, 4, 2, 2, "", {9, 9, 1, 2}},
        {"past the vector", CopyForm::Full, 2, 4, 0, 2, kTooLarge, {}},
        {"index INT32_MAX", CopyForm::Full, INT32_MAX, 4, 0, 1, kTooLarge, {}},
        {"arrayIndex INT32_MAX", CopyForm::Full, 0, 4, INT32_MAX, 1, kTooLarge, {}},
        {"count 0 at the ends", CopyForm::Full, 3, 2, 2, 0, "", {9, 9}},
    };
    return cases;
}

TYPED_TEST(VectorProxies, CopyToChecksInOrderWithoutOverflowThenCopies) {
    using V = TypeParam;
    const auto vector = Filled<V>(3);
    for (const auto& test : CopyCases()) {
        SCOPED_TRACE(test.name);
        std::vector<typename V::value_type> array(test.arrayLength, Sample<V>(9));
        const auto failure = [&]() -> std::exception_ptr {
            try {
                switch (test.form) {
                    case CopyForm::Full:
                        vector.CopyTo(test.index, array, test.arrayIndex, test.count);
                        break;
                    case CopyForm::Whole:
                        vector.CopyTo(array);
                        break;
                    case CopyForm::At:
                        vector.CopyTo(array, test.arrayIndex);
                        break;
                }
            } catch (...) {
                return std::current_exception();
            }
            return nullptr;
        }();
        if (test.error.empty()) {
            EXPECT_EQ(Describe(failure), "nothing");
            std::vector<typename V::value_type> expected;
            for (int i : test.expected) {
                expected.push_back(Sample<V>(i));
            }
            EXPECT_EQ(array, expected);
        } else {
            EXPECT_EQ(Describe(failure), test.error);
            EXPECT_EQ(array, std::vector(test.arrayLength, Sample<V>(9))) << "nothing copied";
        }
    }
}

TYPED_TEST(VectorProxies, CopyToReadsWithTheCheckedCopyReadAndNothingForCountZero) {
    using V = TypeParam;
    using Traits = typename V::traits_type;
    const auto vector = Filled<V>(2);
    std::vector<typename V::value_type> array(2, Sample<V>(9));
    core::ScopedCallLog log;
    vector.CopyTo(1, array, 0, 0);
    EXPECT_EQ(log.Take(), std::vector<std::string>{EntryName<typename Traits::Size>()});

    vector.CopyTo(array);
    const auto copy = EntryName<typename Traits::GetItemCopy>();
    const auto size = EntryName<typename Traits::Size>();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{size, size, copy, copy}));

    // The first read's failure stops the copy before anything is stored.
    core::InjectFaults(copy, {{core::FaultKind::IO, "copy failed", ""}});
    EXPECT_EQ(Describe(Thrown([&] { vector.CopyTo(array); })), "System.IO.IOException copy failed");
}

// ---- capacity ---------------------------------------------------------------------------

TYPED_TEST(VectorProxies, CapacityBelowTheCountIsRefusedAndTheCountReachesReserve) {
    using V = TypeParam;
    using Traits = typename V::traits_type;
    struct Case {
        int initial;
        std::int32_t value;
        bool accepted;
    };
    const Case cases[] = {{0, -1, false}, {2, 1, false}, {2, INT32_MIN, false},
                          {2, 2, true},   {0, 0, true},  {2, 40, true}};
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.initial) + " / " + std::to_string(test.value));
        auto vector = Filled<V>(test.initial);
        core::ScopedCallLog log;
        const auto failure =
            test.accepted ? std::exception_ptr() : Thrown([&] { vector.SetCapacity(test.value); });
        if (test.accepted) {
            vector.SetCapacity(test.value);
        }
        const auto calls = log.Take();
        if (test.accepted) {
            EXPECT_EQ(calls, (std::vector<std::string>{EntryName<typename Traits::Size>(),
                                                       EntryName<typename Traits::Reserve>()}));
            EXPECT_GE(vector.Capacity(), test.value);
        } else {
            EXPECT_EQ(Describe(failure),
                      "System.ArgumentOutOfRangeException [Capacity] Specified argument was out "
                      "of the range of valid values.");
            EXPECT_EQ(calls, std::vector<std::string>{EntryName<typename Traits::Size>()});
        }
        EXPECT_EQ(vector.Count(), test.initial);
    }
}

// ---- vectors that come out --------------------------------------------------------------

TYPED_TEST(VectorProxies, GetRangeAndRepeatGiveOwnedVectorsIndependentOfTheSource) {
    using V = TypeParam;
    auto source = Filled<V>(3);
    const auto liveBefore = core::TotalLive();

    auto range = source.GetRange(1, 2);
    ASSERT_TRUE(range);
    EXPECT_TRUE(range->OwnsNative());
    EXPECT_EQ(Elements(*range), Samples<V>({1, 2}));
    range->set(0, Sample<V>(7));
    range->Dispose();
    EXPECT_EQ(Elements(source), Samples<V>({0, 1, 2}));

    auto repeated = V::Repeat(Sample<V>(4), 3);
    ASSERT_TRUE(repeated);
    EXPECT_TRUE(repeated->OwnsNative());
    EXPECT_EQ(Elements(*repeated), Samples<V>({4, 4, 4}));
    repeated->Dispose();

    V copy(&source);
    EXPECT_TRUE(copy.OwnsNative());
    source.Clear();
    EXPECT_EQ(Elements(copy), Samples<V>({0, 1, 2}));
    copy.Dispose();
    EXPECT_EQ(core::TotalLive(), liveBefore);
}

TYPED_TEST(VectorProxies, AResultWhoseCheckThrowsIsDeleted) {
    using V = TypeParam;
    using Traits = typename V::traits_type;
    auto source = Filled<V>(3);
    const auto liveBefore = core::TotalLive();
    core::InjectFaults(EntryName<typename Traits::GetRangeRow>(),
                       {{core::FaultKind::IO, "late", ""}});
    EXPECT_THROW((void)source.GetRange(0, 2), plat::IOException);
    core::InjectFaults(EntryName<typename Traits::RepeatRow>(),
                       {{core::FaultKind::IO, "late", ""}});
    EXPECT_THROW((void)V::Repeat(Sample<V>(1), 2), plat::IOException);
    EXPECT_EQ(core::TotalLive(), liveBefore);
}

// ---- failures ---------------------------------------------------------------------------

TYPED_TEST(VectorProxies, CheckedMembersThrowTheCoresFailureForBadArguments) {
    using V = TypeParam;
    auto other = Filled<V>(2);
    const std::vector<std::pair<std::string, std::function<void(V&)>>> cases = {
        {"get",
         [](V& v) {
             (void)v.get(3);
         }},
        {"operator[]",
         [](V& v) {
             (void)std::as_const(v)[-1];
         }},
        {"set",
         [](V& v) {
             v.set(3, Sample<V>(0));
         }},
        {"Insert",
         [](V& v) {
             v.Insert(4, Sample<V>(0));
         }},
        {"RemoveAt",
         [](V& v) {
             v.RemoveAt(3);
         }},
        {"RemoveRange",
         [](V& v) {
             v.RemoveRange(2, 2);
         }},
        {"Reverse",
         [](V& v) {
             v.Reverse(1, 5);
         }},
        {"GetRange",
         [](V& v) {
             (void)v.GetRange(2, 2);
         }},
        {"SetRange",
         [&](V& v) {
             v.SetRange(2, &other);
         }},
        {"SetRange of null",
         [](V& v) {
             v.SetRange(0, nullptr);
         }},
        {"InsertRange",
         [&](V& v) {
             v.InsertRange(4, &other);
         }},
        {"InsertRange of null",
         [](V& v) {
             v.InsertRange(0, nullptr);
         }},
        {"AddRange of null",
         [](V& v) {
             v.AddRange(nullptr);
         }},
        {"Repeat",
         [](V&) {
             (void)V::Repeat(Sample<V>(0), -1);
         }},
        {"capacity constructor",
         [](V&) {
             V vector(-1);
         }},
        {"copy constructor",
         [](V&) {
             V vector(static_cast<const V*>(nullptr));
         }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        auto vector = Filled<V>(3);
        EXPECT_THROW(call(vector), plat::ArgumentException);
        EXPECT_EQ(CommonPINVOKE::SWIGPendingException::PendingCount(), 0);
        EXPECT_EQ(Elements(vector), Samples<V>({0, 1, 2}));
    }
}

TYPED_TEST(VectorProxies, UncheckedMembersLeaveTheFailureForTheNextCheckedOne) {
    using V = TypeParam;
    using Traits = typename V::traits_type;
    auto vector = Filled<V>(1);
    for (const auto& entry :
         {EntryName<typename Traits::AddRow>(), EntryName<typename Traits::ClearRow>(),
          EntryName<typename Traits::ReverseAll>()}) {
        SCOPED_TRACE(entry);
        core::InjectFaults(entry, {{core::FaultKind::IO, "left pending", ""}});
        if (entry == EntryName<typename Traits::AddRow>()) {
            vector.Add(Sample<V>(1));
        } else if (entry == EntryName<typename Traits::ClearRow>()) {
            vector.Clear();
            vector.Add(Sample<V>(0));
        } else {
            vector.Reverse();
        }
        EXPECT_GT(vector.Count(), 0);
        EXPECT_EQ(Describe(Thrown([&] { (void)vector.get(0); })),
                  "System.IO.IOException left pending");
    }
}

// ---- operations -------------------------------------------------------------------------

TYPED_TEST(VectorProxies, OperationsChangeTheNativeArray) {
    using V = TypeParam;
    struct Case {
        std::string name;
        int initial;
        std::function<void(V&)> change;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"Add", 2, [](V& v) { v.Add(Sample<V>(2)); }, {0, 1, 2}},
        {"Insert at the front", 2, [](V& v) { v.Insert(0, Sample<V>(3)); }, {3, 0, 1}},
        {"Insert at the end", 2, [](V& v) { v.Insert(2, Sample<V>(3)); }, {0, 1, 3}},
        {"set", 2, [](V& v) { v.set(1, Sample<V>(3)); }, {0, 3}},
        {"RemoveAt", 2, [](V& v) { v.RemoveAt(0); }, {1}},
        {"RemoveRange", 3, [](V& v) { v.RemoveRange(0, 2); }, {2}},
        {"Reverse", 3, [](V& v) { v.Reverse(); }, {2, 1, 0}},
        {"Reverse a range", 3, [](V& v) { v.Reverse(1, 2); }, {0, 2, 1}},
        {"SetRange",
         3,
         [](V& v) {
             V values(std::span<const typename V::value_type>(Samples<V>({3, 4})));
             v.SetRange(1, &values);
         },
         {0, 3, 4}},
        {"InsertRange",
         2,
         [](V& v) {
             V values(std::span<const typename V::value_type>(Samples<V>({3, 4})));
             v.InsertRange(1, &values);
         },
         {0, 3, 4, 1}},
        {"AddRange of itself", 2, [](V& v) { v.AddRange(&v); }, {0, 1, 0, 1}},
        {"Clear", 2, [](V& v) { v.Clear(); }, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto vector = Filled<V>(test.initial);
        test.change(vector);
        std::vector<typename V::value_type> expected;
        for (int i : test.expected) {
            expected.push_back(Sample<V>(i));
        }
        EXPECT_EQ(Elements(vector), expected);
        EXPECT_EQ(vector.Count(), static_cast<std::int32_t>(expected.size()));
    }

    V fresh;
    EXPECT_EQ(fresh.Count(), 0);
    EXPECT_FALSE(fresh.IsFixedSize());
    EXPECT_FALSE(fresh.IsReadOnly());
    EXPECT_FALSE(fresh.IsSynchronized());
    const auto values = Samples<V>({5, 6, 5});
    V fromSpan{std::span<const typename V::value_type>(values)};
    EXPECT_EQ(Elements(fromSpan), values);
}

TYPED_TEST(VectorProxies, SearchMembersExistExactlyWhereTheCoreHasThem) {
    using V = TypeParam;
    constexpr bool hasSearch = requires(V & v, const typename V::value_type& x) {
        v.Contains(x);
        v.IndexOf(x);
        v.LastIndexOf(x);
        v.Remove(x);
    };
    static_assert(hasSearch == !std::is_same_v<V, WStringVector>);
    if constexpr (hasSearch) {
        auto vector = Filled<V>(2);
        vector.Add(Sample<V>(0));
        EXPECT_TRUE(vector.Contains(Sample<V>(1)));
        EXPECT_FALSE(vector.Contains(Sample<V>(5)));
        EXPECT_EQ(vector.IndexOf(Sample<V>(0)), 0);
        EXPECT_EQ(vector.LastIndexOf(Sample<V>(0)), 2);
        EXPECT_EQ(vector.IndexOf(Sample<V>(5)), -1);
        EXPECT_FALSE(vector.Remove(Sample<V>(5)));
        EXPECT_TRUE(vector.Remove(Sample<V>(0)));
        EXPECT_EQ(Elements(vector), Samples<V>({1, 0}));
    }
}

// ---- none elements ----------------------------------------------------------------------

TYPED_TEST(VectorProxies, ANoneElementIsAValidElementReturnedAsNone) {
    using V = TypeParam;
    if constexpr (std::is_same_v<typename V::value_type, Text>) {
        const std::vector<Text> values = {Sample<V>(0), std::nullopt, Text(""), Sample<V>(2)};
        V vector{std::span<const Text>(values)};
        EXPECT_EQ(vector.get(1), std::nullopt);
        EXPECT_EQ(vector.get(2), Text(""));
        EXPECT_EQ(Elements(vector), values);

        auto enumerator = vector.GetEnumerator();
        std::vector<Text> walked;
        while (enumerator.MoveNext()) {
            walked.push_back(enumerator.Current());
        }
        EXPECT_EQ(walked, values);

        std::vector<Text> ranged;
        for (const auto& element : vector) {
            ranged.push_back(element);
        }
        EXPECT_EQ(ranged, values);
    }
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
