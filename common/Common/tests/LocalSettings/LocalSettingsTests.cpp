/*
 * Checks how settings are stored, converted, listed and removed through LocalSettings, on a store
 * that ScopedLocalSettings puts in place for the life of each fixture. A table of cases stores a
 * value of one kind and reads it as another, expecting either a converted value or a particular
 * exception. The other tests hold the document behind the store, so that they can count its writes
 * and make one fail, and a recording logger shows what a refused Set reports. A
 * default-constructed LocalSettings works on the store in place, so the fixture has to set that up
 * first.
 */
#include "Common/LocalSettings/LocalSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "Common/Testing/RecordingLogger.h"
#include "plat/DateTime.h"
#include "plat/Exception.h"
#include "plat/appmodel/LocalSettings.h"

namespace Brindlewave::LocalSettings {
namespace {

using plat::appmodel::PropertyKind;
using plat::appmodel::PropertyValue;

// How a read is expected to fail: Format for text that does not parse as the requested kind,
// Overflow for a number that the kind cannot hold, InvalidCast for two kinds with no conversion
// between them.
enum class Failure { None, Format, Overflow, InvalidCast };

// One row of the table: `stored` is written and then read back as `requested`. A row whose
// `failure` is None must fill `expected`, because the test dereferences it. The label becomes part
// of the test's name, so it must be unique in the table.
struct ConversionCase {
    const char* label;
    PropertyValue stored;
    PropertyKind requested;
    std::optional<PropertyValue> expected;  // empty when `failure` is expected
    Failure failure = Failure::None;
};

// Reads `key` as the C++ type of `kind` and hands it back as a value of that kind.
PropertyValue ReadAs(ILocalSettings& settings, PropertyKind kind, std::string_view key) {
    // Get takes its type at compile time, so a kind known only at run time needs one case per
    // type. The switch has no default label, which lets a compiler warn about a kind without a
    // case; a value outside the enumeration ends in the throw below.
    switch (kind) {
        case PropertyKind::Text:
            return settings.Get<std::string>(key);
        case PropertyKind::Bool:
            return settings.Get<bool>(key);
        case PropertyKind::Int32:
            return settings.Get<std::int32_t>(key);
        case PropertyKind::Int64:
            return settings.Get<std::int64_t>(key);
        case PropertyKind::UInt32:
            return settings.Get<std::uint32_t>(key);
        case PropertyKind::UInt64:
            return settings.Get<std::uint64_t>(key);
        case PropertyKind::Double:
            return settings.Get<double>(key);
        case PropertyKind::DateTime:
            return settings.Get<PropertyValue::DateTime>(key);
    }
    throw std::logic_error("unknown kind");
}

// Used in both directions, date to text and text to date. It has whole seconds, so its text
// carries no fraction, and 29 February exists only in leap years, so a wrong calendar calculation
// would show.
const PropertyValue::DateTime kLeapDay = plat::DateTime::ParseIso8601Utc("2024-02-29T12:24:56Z");

class LocalSettingsConversionTest : public ::testing::TestWithParam<ConversionCase> {
protected:
    // GoogleTest builds a new fixture for each row, so a "value" stored by one row is not seen by
    // the next.
    plat::appmodel::ScopedLocalSettings store_;
};

TEST_P(LocalSettingsConversionTest, GetConvertsTheStoredKind) {
    const auto& c = GetParam();
    LocalSettings settings;
    settings.Set("value", c.stored);
    // Looks into the store directly, not through Get. A Set that already converted the value would
    // be caught here instead of passing as a conversion made by Get.
    ASSERT_EQ(store_.Root().Values()->Lookup("value"), c.stored) << "stored with its own kind";
    switch (c.failure) {
        case Failure::None: {
            const PropertyValue read = ReadAs(settings, c.requested, "value");
            // The failure message shows the value only if it was read as text; for other kinds it
            // is empty.
            EXPECT_EQ(read, *c.expected)
                << (read.TryGet<std::string>() != nullptr ? *read.TryGet<std::string>()
                                                          : std::string());
            break;
        }
        case Failure::Format:
            EXPECT_THROW((void)ReadAs(settings, c.requested, "value"), plat::FormatException);
            break;
        case Failure::Overflow:
            EXPECT_THROW((void)ReadAs(settings, c.requested, "value"), plat::OverflowException);
            break;
        case Failure::InvalidCast:
            EXPECT_THROW((void)ReadAs(settings, c.requested, "value"), plat::InvalidCastException);
            break;
    }
}

// Needs all 64 bits: a conversion that went through double would round it up to
// 18446744073709551616, and it lies beyond the largest Int64.
const std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

// Doubles round half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Text is not rounded, so
// "1.5" as Int32 is a format error, while spaces around a number and a leading plus are accepted.
// Text that is a number but out of range overflows: 99999999999 exceeds the Int32 maximum of
// 2147483647, and "-5" has no unsigned value. NaN read as an integer overflows too. Dates convert
// to text and back, but not to a number or a bool.
INSTANTIATE_TEST_SUITE_P(
    Table, LocalSettingsConversionTest,
    ::testing::Values(
        ConversionCase{"bool_as_bool", true, PropertyKind::Bool, true},
        ConversionCase{"int_as_text", 7, PropertyKind::Text, "7"},
        ConversionCase{"int64_as_int64", std::int64_t{-9}, PropertyKind::Int64, std::int64_t{-9}},
        ConversionCase{"uint64_max_as_text", kU64Max, PropertyKind::Text, "18446744073709551615"},
        ConversionCase{"bool_false_as_text", false, PropertyKind::Text, "False"},
        ConversionCase{"double_as_shortest_text", 0.1, PropertyKind::Text, "0.1"},
        ConversionCase{"large_double_as_text", 1e20, PropertyKind::Text, "1E+20"},
        ConversionCase{"nan_as_text", std::nan(""), PropertyKind::Text, "NaN"},
        ConversionCase{"date_as_text", kLeapDay, PropertyKind::Text, "2024-02-29T12:24:56Z"},
        ConversionCase{"text_as_int_trimmed", " 42\t", PropertyKind::Int32, 42},
        ConversionCase{"text_with_plus", "+5", PropertyKind::Int32, 5},
        ConversionCase{"text_as_bool_any_case", " TRUE ", PropertyKind::Bool, true},
        ConversionCase{"text_as_double", "1.5", PropertyKind::Double, 1.5},
        ConversionCase{"text_as_date", "2024-02-29T12:24:56Z", PropertyKind::DateTime, kLeapDay},
        ConversionCase{"text_not_int", "abc", PropertyKind::Int32, {}, Failure::Format},
        ConversionCase{"fraction_not_int", "1.5", PropertyKind::Int32, {}, Failure::Format},
        ConversionCase{"text_not_bool", "yes", PropertyKind::Bool, {}, Failure::Format},
        ConversionCase{"text_not_double", "1.5kg", PropertyKind::Double, {}, Failure::Format},
        ConversionCase{"text_too_big", "99999999999", PropertyKind::Int32, {}, Failure::Overflow},
        ConversionCase{"negative_text_unsigned", "-5", PropertyKind::UInt32, {}, Failure::Overflow},
        ConversionCase{"int64_too_big_for_int32",
                       std::int64_t{5'000'000'000},
                       PropertyKind::Int32,
                       {},
                       Failure::Overflow},
        ConversionCase{"negative_as_unsigned", -1, PropertyKind::UInt32, {}, Failure::Overflow},
        ConversionCase{"uint64_max_as_int64", kU64Max, PropertyKind::Int64, {}, Failure::Overflow},
        ConversionCase{"uint32_as_int64", std::uint32_t{4'000'000'000}, PropertyKind::Int64,
                       std::int64_t{4'000'000'000}},
        ConversionCase{"half_rounds_to_even_down", 2.5, PropertyKind::Int32, 2},
        ConversionCase{"half_rounds_to_even_up", 3.5, PropertyKind::Int32, 4},
        ConversionCase{"negative_half_to_even", -2.5, PropertyKind::Int64, std::int64_t{-2}},
        ConversionCase{"double_too_big", 1e300, PropertyKind::Int64, {}, Failure::Overflow},
        ConversionCase{"nan_as_int", std::nan(""), PropertyKind::Int32, {}, Failure::Overflow},
        ConversionCase{"int_as_double", 7, PropertyKind::Double, 7.0},
        ConversionCase{"bool_as_number", true, PropertyKind::UInt64, std::uint64_t{1}},
        ConversionCase{"zero_as_bool", 0, PropertyKind::Bool, false},
        ConversionCase{"nonzero_as_bool", std::uint64_t{3}, PropertyKind::Bool, true},
        ConversionCase{"date_as_number", kLeapDay, PropertyKind::Int64, {}, Failure::InvalidCast},
        ConversionCase{"date_as_bool", kLeapDay, PropertyKind::Bool, {}, Failure::InvalidCast},
        ConversionCase{"number_as_date", 7, PropertyKind::DateTime, {}, Failure::InvalidCast}),
    [](const auto& info) { return std::string(info.param.label); });

// Keeps its own pointer to the document behind the store, to count writes and to make one fail.
// `document_` must stay declared before `store_`, since members are initialized in that order and
// `store_` is built from it.
class LocalSettingsTest : public ::testing::Test {
protected:
    std::shared_ptr<plat::appmodel::InMemoryJsonDocument> document_ =
        std::make_shared<plat::appmodel::InMemoryJsonDocument>();
    plat::appmodel::ScopedLocalSettings store_{document_};
    Testing::ScopedRecordingLogger log_;
};

TEST_F(LocalSettingsTest, AbsentKeysUseTheDefaultOrFail) {
    LocalSettings settings;
    EXPECT_EQ(settings.Get<std::int32_t>("missing", 5), 5);
    try {
        (void)settings.Get<std::int32_t>("missing");
        FAIL() << "read a missing key";
    } catch (const plat::Exception& failure) {
        EXPECT_EQ(failure.Message(), "couldn't get val.");
        EXPECT_EQ(failure.TypeName(), "System.Exception");
    }
    settings.Set("present", true);
    // A stored value wins over the default passed with the call: true is read although the default
    // is false.
    EXPECT_TRUE(settings.Get<bool>("present", false));
    EXPECT_TRUE(settings.Get<bool>("present"));
}

TEST_F(LocalSettingsTest, RefusedOrFailedSetLogsAndKeepsTheOldValue) {
    LocalSettings settings;
    settings.Set("k", 1);
    // Taken after the one Set that succeeds, so the comparison below shows that none of the four
    // later calls counted as a write.
    const int writes = document_->WriteCount();

    // One byte over the value limit, then one character over the key limit: both are refused for
    // their size.
    settings.Set("k", std::string(plat::appmodel::IPropertySet::kMaxValueBytes + 1, 'x'));
    settings.Set(std::string(plat::appmodel::IPropertySet::kMaxKeyLength + 1, 'k'), 2);
    // Set up directly before the Set that has to meet it. That call has a valid key and value and
    // fails only at the write, and the earlier 1 must survive this as well.
    document_->FailNextWrite(-2147024784);  // 0x80070070, the disk is full
    settings.Set("k", 3);
    // A null text is refused and logged as a null argument; it is not stored as an empty text.
    const char* null_text = nullptr;
    settings.Set("k", null_text);

    EXPECT_EQ(settings.Get<std::int32_t>("k"), 1);
    EXPECT_EQ(document_->WriteCount(), writes);
    const auto lines = log_->Lines();
    // Each of the four calls leaves one line, in call order, and none throws to its caller. ASSERT
    // stops the test here, so the indexes below stay in range.
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0].tag, "LocalSettings.LocalSettings");
    EXPECT_EQ(lines[0].level, UiCommon::level_enum::debug);
    // rfind limited to position 0 can match only at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(lines[0].line.rfind("Set() key=k, ex=System.ArgumentException - ", 0), 0U)
        << lines[0].line;
    EXPECT_NE(lines[0].line.find("HResult=-2147024809"), std::string::npos);
    EXPECT_EQ(lines[1].line.rfind("Set() key=kkk", 0), 0U);
    EXPECT_NE(lines[2].line.find("HResult=-2147024784"), std::string::npos) << lines[2].line;
    EXPECT_NE(lines[3].line.find("System.ArgumentNullException"), std::string::npos);
}

TEST_F(LocalSettingsTest, RemoveAndKeys) {
    LocalSettings settings;
    settings.Set("BuildConfig_Url", "https://example.org/");
    settings.Set("BuildConfig_Flavor", "dev");
    const auto keys = settings.Keys();
    // The keys come in the order they were set; sorted by name, "BuildConfig_Flavor" would be
    // first.
    EXPECT_EQ(keys, (std::vector<std::string>{"BuildConfig_Url", "BuildConfig_Flavor"}));
    // Remove tells whether the key was there, so a second removal of the same key gives false.
    EXPECT_TRUE(settings.Remove("BuildConfig_Url"));
    EXPECT_FALSE(settings.Remove("BuildConfig_Url"));
    EXPECT_FALSE(settings.Remove("never"));
    EXPECT_EQ(keys.size(), 2U) << "a snapshot does not follow later changes";
    EXPECT_EQ(settings.Keys(), (std::vector<std::string>{"BuildConfig_Flavor"}));
}

TEST_F(LocalSettingsTest, DefaultInstanceFollowsTheRootAndNamedSetsAreSeparate) {
    const auto shared = LocalSettings::Instance();
    EXPECT_EQ(LocalSettings::Instance(), shared);
    shared->Set("flag", true);

    // A second view of the same store (as the container's) sees the same values at once.
    LocalSettings second_view;
    EXPECT_TRUE(second_view.Get<bool>("flag"));

    // A LocalSettings can also be built on a given set of values. The container's "flag" is
    // separate from the root's: it starts absent, and storing false in it leaves the root's true
    // alone.
    LocalSettings reporting(store_.Root().CreateContainer("ReportingSettings")->Values());
    EXPECT_FALSE(reporting.Get<bool>("flag", false));
    reporting.Set("flag", false);
    EXPECT_TRUE(shared->Get<bool>("flag"));

    {
        // Replaces the current root until the end of this block. The same shared instance then
        // finds no "flag", and once the block ends it reads the first store's true again.
        plat::appmodel::ScopedLocalSettings other;
        EXPECT_FALSE(shared->Get<bool>("flag", false)) << "the instance reads the current root";
    }
    EXPECT_TRUE(shared->Get<bool>("flag"));
}

}  // namespace
}  // namespace Brindlewave::LocalSettings
