/*
 * Parses AQS selector strings and evaluates them against a single simulated phone, so each table
 * row differs only in its selector and expected result. The matching table covers equality,
 * inequality, value types, letter case and grouping. Separate tests cover text that Parse must
 * refuse and the limits on length and nesting. Refusal is checked as an ArgumentException from
 * Parse, so no selector object exists for bad input. A default-constructed selector, which skips
 * Parse, must accept a device of unknown kind with no properties.
 */
#include "plat/devices/AqsSelector.h"

#include <gtest/gtest.h>

#include <string>

#include "plat/Exception.h"

namespace plat::devices {
namespace {

constexpr const char* kLeProtocol = "{BB7BB05E-5972-42B5-94FC-76EAA7084D49}";
// Three terms joined by AND, one each for the device kind, a GUID and a Boolean. All three must
// hold for the phone to match, so this one row exercises the kind number 5 and two value types
// together.
constexpr const char* kLeQuery =
    "System.Devices.DevObjectType:=5 AND System.Devices.Aep.ProtocolId:="
    "\"{BB7BB05E-5972-42B5-94FC-76EAA7084D49}\""
    " AND System.Devices.Aep.Bluetooth.Le.IsConnectable:=System.StructuredQueryType.Boolean#True";

// A connectable LE endpoint, as the simulator records one.
DeviceProperties PhoneProperties() {
    // The value types matter here, because a comparison across types counts as unequal. ProtocolId
    // is stored as a Guid, ContainerId as text, and the numbers as 64-bit integers. IsConnected is
    // present but empty, which lets the table tell that case apart from a property that is absent
    // altogether.
    return {
        {"System.Devices.Aep.ProtocolId", Guid::Parse(kLeProtocol)},
        {"System.Devices.Aep.DeviceAddress", std::string("aa:bb:cc:dd:ee:ff")},
        {"System.Devices.Aep.ContainerId", std::string("{1B2D3E4F-0000-1111-2222-333344445555}")},
        {"System.Devices.Aep.Bluetooth.Le.IsConnectable", true},
        {"System.Devices.Aep.IsPaired", false},
        {"System.Devices.Aep.SignalStrength", std::int64_t{-61}},
        {"System.Devices.Aep.Bluetooth.Cod.Major", std::int64_t{2}},
        {"System.Devices.Aep.Bluetooth.Cod.Minor", std::int64_t{3}},
        {"System.Devices.Aep.IsConnected", PropertyValue{}},
    };
}

struct MatchCase {
    const char* selector;
    bool matches;
};

class AqsSelectorMatchTest : public ::testing::TestWithParam<MatchCase> {};

// The kind is passed beside the properties rather than among them, so DevObjectType terms are
// answered from the first argument. The selector text is streamed on failure because the rows have
// no names of their own.
TEST_P(AqsSelectorMatchTest, MatchesTheConnectablePhone) {
    const auto& param = GetParam();
    const auto selector = AqsSelector::Parse(param.selector);
    EXPECT_EQ(selector.Matches(DeviceInformationKind::AssociationEndpoint, PhoneProperties()),
              param.matches)
        << param.selector;
}

// The last rows fix precedence by moving one pair of parentheses. For this phone, kind 6 is false
// while unpaired and signal -61 are both true. Without parentheses the selector reads (false AND
// true) OR true, which is true; with them it reads false AND (true OR true), which is false.
INSTANTIATE_TEST_SUITE_P(
    Table, AqsSelectorMatchTest,
    ::testing::Values(
        MatchCase{"", true}, MatchCase{"   ", true}, MatchCase{kLeQuery, true},
        // The kind is compared by its number.
        MatchCase{"System.Devices.DevObjectType:=6", false},
        MatchCase{"System.Devices.DevObjectType:<>6", true},
        // GUIDs: braced quoted text equals a GUID property, in either case, and text that
        // holds the same GUID without braces.
        MatchCase{"System.Devices.Aep.ProtocolId:=\"{bb7bb05e-5972-42b5-94fc-76eaa7084d49}\"", true},
        MatchCase{"System.Devices.Aep.ProtocolId:=\"{E0CBF06C-CD8B-4647-BB8A-263B43F0F974}\"", false},
        MatchCase{"System.Devices.Aep.ContainerId:=\"{1b2d3e4f-0000-1111-2222-333344445555}\"", true},
        // Text without regard to ASCII case.
        MatchCase{"System.Devices.Aep.DeviceAddress:=\"AA:BB:CC:DD:EE:FF\"", true},
        MatchCase{"System.Devices.Aep.DeviceAddress:<>\"aa:bb:cc:dd:ee:ff\"", false},
        MatchCase{"System.Devices.Aep.IsPaired:=System.StructuredQueryType.Boolean#False", true},
        MatchCase{"System.Devices.Aep.SignalStrength:=-61", true},
        MatchCase{"System.Devices.Aep.Bluetooth.Cod.Major:=2 AND System.Devices.Aep.Bluetooth.Cod.Minor:=3",
                  true},
        // Another type, an empty value or an absent property is unequal.
        MatchCase{"System.Devices.Aep.SignalStrength:=\"-61\"", false},
        MatchCase{"System.Devices.Aep.IsConnected:=System.StructuredQueryType.Boolean#False", false},
        MatchCase{"System.Devices.Aep.Missing:=1", false},
        MatchCase{"System.Devices.Aep.Missing:<>1", true},
        // Groups: AND binds tighter than OR.
        MatchCase{"System.Devices.Aep.IsPaired:=System.StructuredQueryType.Boolean#True OR "
                  "System.Devices.Aep.SignalStrength:=-61",
                  true},
        MatchCase{"System.Devices.DevObjectType:=6 AND System.Devices.Aep.IsPaired:=System.StructuredQueryType.Boolean#False"
                  " OR System.Devices.Aep.SignalStrength:=-61",
                  true},
        MatchCase{"System.Devices.DevObjectType:=6 AND (System.Devices.Aep.IsPaired:=System.StructuredQueryType.Boolean#False"
                  " OR System.Devices.Aep.SignalStrength:=-61)",
                  false},
        MatchCase{"((System.Devices.Aep.SignalStrength:=-61))AND(System.Devices.DevObjectType:=5)", true}));

TEST(AqsSelectorTest, MalformedSelectorsAreArgumentErrors) {
    // Some rows fail for less visible reasons. The twenty-digit number exceeds the largest signed
    // 64-bit integer, about 9.2e18, and lowercase "and" is not accepted as an operator. The last
    // row passes an explicit length of 5 so that the trailing NUL becomes part of the string
    // instead of ending it.
    const std::string cases[] = {
        "System.Devices.Aep.IsPaired",
        "System.Devices.Aep.IsPaired:=",
        "System.Devices.Aep.IsPaired=1",
        "System.Devices.Aep.IsPaired:1",
        "A:=1 AND",
        "AND A:=1",
        "A:=1 OR OR B:=2",
        "A:=1 B:=2",
        "(A:=1",
        "A:=1)",
        "()",
        "A:=\"unterminated",
        "A:=\"{not-a-guid}\"",
        "A:=bare",
        "A:=System.StructuredQueryType.Boolean#Maybe",
        "A:=99999999999999999999",
        ":=1",
        "A#B:=1",
        "A:=1 and B:=2",
        std::string("A:=1\0", 5),
    };
    for (const auto& text : cases) {
        // A plain try block is used instead of EXPECT_THROW because the caught error's result code
        // and parameter name are checked too.
        try {
            (void)AqsSelector::Parse(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ArgumentException& error) {
            // The code is compared as unsigned because its top bit is set, which makes it negative
            // as a signed 32-bit value.
            EXPECT_EQ(static_cast<std::uint32_t>(error.HResult()), 0x80070057u) << text;
            EXPECT_EQ(error.ParamName(), "selector");
        }
    }
}

// Builds balanced parentheses around one valid term, for example "((A:=1))" for depth 2, so depth
// is the only thing that can make it fail.
std::string Nested(std::size_t depth) {
    return std::string(depth, '(') + "A:=1" + std::string(depth, ')');
}

// "A:=1" takes four characters, so padding with kMaxLength - 4 blanks lands exactly on the cap.
// Trailing blanks count towards the length, which is why one more of them is refused.
TEST(AqsSelectorTest, LengthAndNestingAreCapped) {
    // At the caps: accepted.
    const std::string atLength = "A:=1" + std::string(AqsSelector::kMaxLength - 4, ' ');
    EXPECT_NO_THROW((void)AqsSelector::Parse(atLength));
    EXPECT_TRUE(AqsSelector::Parse(Nested(AqsSelector::kMaxNesting))
                    .Matches(DeviceInformationKind::Device, {{"A", std::int64_t{1}}}));

    // Beyond them, including hostile depth well inside the length cap: refused, not crashed.
    EXPECT_THROW((void)AqsSelector::Parse(atLength + " "), ArgumentException);
    EXPECT_THROW((void)AqsSelector::Parse(Nested(AqsSelector::kMaxNesting + 1)), ArgumentException);
    // This text is exactly at the length cap, so its length alone does not rule it out.
    EXPECT_THROW((void)AqsSelector::Parse(std::string(AqsSelector::kMaxLength, '(')), ArgumentException);
    EXPECT_THROW((void)AqsSelector::Parse(std::string(1 << 20, 'A')), ArgumentException);
}

TEST(AqsSelectorTest, DefaultSelectorMatchesEverything) {
    EXPECT_TRUE(AqsSelector().Matches(DeviceInformationKind::Unknown, {}));
}

}  // namespace
}  // namespace plat::devices
