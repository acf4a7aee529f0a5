/*
 * Pins down how ToBoolean and ToInt32 read a message value that may be missing, and which
 * exception a refused value gives. Both tests walk a table of cases, pass the value by pointer
 * with null for a missing one, and hand the rows that must throw to ExpectFailure. The two
 * conversions differ in strictness: a double is accepted as a boolean but refused as an integer,
 * even when it is whole.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include <plat/Exception.h>

#include "LinkdeckPwa/WebObjects/OS/MessageValueConversion.h"

namespace LinkdeckPwa::WebObjects::OS {
namespace {

// None marks a row that must return a value. For the other rows the expected column is filler and
// is not compared.
enum class Failure { None, Format, Cast, Overflow };

// Takes the conversion as a callable so that it runs inside EXPECT_THROW; a value computed
// beforehand would throw in the caller instead. None checks nothing here, because callers compare
// the result themselves.
void ExpectFailure(Failure expected, const auto& convert) {
    switch (expected) {
        case Failure::Format: EXPECT_THROW((void)convert(), plat::FormatException); break;
        case Failure::Cast: EXPECT_THROW((void)convert(), plat::InvalidCastException); break;
        case Failure::Overflow: EXPECT_THROW((void)convert(), plat::OverflowException); break;
        case Failure::None: break;
    }
}

TEST(MessageValueConversionTest, BooleansFromEachKind) {
    struct Case {
        std::optional<plat::Value> value;
        bool expected;
        Failure failure;
    };
    // A null value and a missing one both read as false. Numbers are true when nonzero, so -1 is
    // true. Text must be true or false in any casing, and other text, the empty string included,
    // is a format failure. A value set is the wrong kind altogether, hence a cast failure.
    const std::vector<Case> cases{
        {plat::Value(true), true, Failure::None},
        {plat::Value(false), false, Failure::None},
        {plat::Value("True"), true, Failure::None},
        {plat::Value("fALSE"), false, Failure::None},
        {plat::Value(std::int32_t{2}), true, Failure::None},
        {plat::Value(std::int32_t{0}), false, Failure::None},
        {plat::Value(std::int64_t{-1}), true, Failure::None},
        {plat::Value(0.0), false, Failure::None},
        {plat::Value(nullptr), false, Failure::None},
        {std::nullopt, false, Failure::None},
        {plat::Value("yes"), false, Failure::Format},
        {plat::Value(""), false, Failure::Format},
        {plat::Value(plat::ValueSet{}), false, Failure::Cast},
    };
    for (const auto& c : cases) {
        // Points into the table, which outlives the call, and turns nullopt into the null pointer
        // that stands for a missing value.
        const plat::Value* value = c.value ? &*c.value : nullptr;
        if (c.failure == Failure::None) {
            EXPECT_EQ(ToBoolean(value), c.expected);
        } else {
            ExpectFailure(c.failure, [&] { return ToBoolean(value); });
        }
    }
}

TEST(MessageValueConversionTest, IntegersFromEachKind) {
    struct Case {
        std::optional<plat::Value> value;
        std::int32_t expected;
        Failure failure;
    };
    // Range is checked, not wrapped: 0x80000000 is 2147483648, one above the largest int32, and
    // must throw instead of becoming negative. "99999999999" is well-formed digits, so it
    // overflows, while "3.5" is a format failure.
    const std::vector<Case> cases{
        {plat::Value(std::int32_t{3}), 3, Failure::None},
        {plat::Value(std::int64_t{-7}), -7, Failure::None},
        {plat::Value(std::uint32_t{9}), 9, Failure::None},
        {plat::Value("42"), 42, Failure::None},
        {plat::Value("-5"), -5, Failure::None},
        {plat::Value(nullptr), 0, Failure::None},
        {std::nullopt, 0, Failure::None},
        {plat::Value(std::int64_t{1} << 40), 0, Failure::Overflow},
        {plat::Value(std::uint32_t{0x80000000U}), 0, Failure::Overflow},
        {plat::Value("99999999999"), 0, Failure::Overflow},
        {plat::Value("3.5"), 0, Failure::Format},
        {plat::Value("x"), 0, Failure::Format},
        {plat::Value(""), 0, Failure::Format},
        {plat::Value(1.0), 0, Failure::Cast},
        {plat::Value(true), 0, Failure::Cast},
    };
    for (const auto& c : cases) {
        const plat::Value* value = c.value ? &*c.value : nullptr;
        if (c.failure == Failure::None) {
            EXPECT_EQ(ToInt32(value), c.expected);
        } else {
            ExpectFailure(c.failure, [&] { return ToInt32(value); });
        }
    }
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::OS
