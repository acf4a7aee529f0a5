/*
 * Checks the helpers that read addresses out of Bluetooth ids, convert addresses to text and back,
 * crop names for advertising and look up a device by id. Most tests walk a table whose rows hold
 * an input and its expected result, with the row's name traced on failure. Bad ids give an empty
 * result plus an error line, while bad address text throws, so the log is checked for the former
 * and the exception type for the latter. The device lookup is asynchronous and alone needs the
 * simulator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BluetoothUtils/Utils/BleUtils.h"
#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "Common/Testing/RecordingLogger.h"
#include "SimFixture.h"
#include "plat/devices/InMemoryDeviceStore.h"

namespace Brindlewave::Bluetooth {
namespace {

using UiCommon::level_enum;

// An id holds the adapter's address before a dash and the device's behind it:
// "...aa:bb:cc:dd:ee:ff-11:22:33:44:55:66" gives 11:22:33:44:55:66 as device and aa:bb:cc:dd:ee:ff
// as adapter.
TEST(BluetoothUtilsTest, IdsYieldTheirDeviceAndAdapterAddressesOrNoneWithAnErrorLog) {
    // Well formed up to and including the dash. The adapter's address alone is not enough: with no
    // device address behind it, neither is returned.
    const std::string longId = "Bluetooth#Bluetoothaa:bb:cc:dd:ee:ff-" + std::string(10000, 'x');
    struct Case {
        const char* name;
        std::optional<std::string> id;
        std::optional<std::string> device;
        std::optional<std::string> adapter;
    };
    // In the row ending in "-ab" only two characters follow the last dash, so the 17 behind the
    // dash before it are the device's address. The words in front are case-sensitive but need not
    // agree with each other, as the mixed row shows.
    const std::vector<Case> cases{
        {"classic", "Bluetooth#Bluetoothaa:bb:cc:dd:ee:ff-11:22:33:44:55:66", "11:22:33:44:55:66",
         "aa:bb:cc:dd:ee:ff"},
        {"le", "BluetoothLE#BluetoothLEaa:bb:cc:dd:ee:ff-11:22:33:44:55:66", "11:22:33:44:55:66",
         "aa:bb:cc:dd:ee:ff"},
        {"last dash with 17 behind", "Bluetooth#Bluetoothaa:bb:cc:dd:ee:ff-11:22:33:44:55:66-ab",
         "11:22:33:44:55:66", "aa:bb:cc:dd:ee:ff"},
        {"mixed words", "BluetoothLE#Bluetoothaa:bb:cc:dd:ee:ff-11:22:33:44:55:66",
         "11:22:33:44:55:66", "aa:bb:cc:dd:ee:ff"},
        {"lower-case word", "bluetooth#bluetoothaa:bb:cc:dd:ee:ff-11:22:33:44:55:66", std::nullopt,
         std::nullopt},
        {"no dash after adapter", "Bluetooth#Bluetoothaa:bb:cc:dd:ee:ff", std::nullopt,
         std::nullopt},
        {"line feed inside", "Bluetooth#Bluetoothaa:bb:cc:dd:ee:ff-11:22:33:44\n:55:66",
         std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
        {"absent", std::nullopt, std::nullopt, std::nullopt},
        {"10,000 characters", longId, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each row keeps the counts below from including earlier rows.
        Brindlewave::Testing::ScopedRecordingLogger log;
        EXPECT_EQ(BluetoothUtils::ConvertBluetoothIdToMacAddress(c.id), c.device);
        EXPECT_EQ(BluetoothUtils::GetLocalBluetoothAdapterFromId(c.id), c.adapter);
        const auto lines = log->Lines();
        const auto invalid = std::count_if(lines.begin(), lines.end(), [](const auto& line) {
            return line.level == level_enum::err && line.is_private &&
                   line.pii.starts_with("invalid id=");
        });
        // Each of the two calls logs its own error, so a bad id gives 1 + 1 = 2 lines and a good
        // one 0.
        EXPECT_EQ(invalid, (c.device ? 0 : 1) + (c.adapter ? 0 : 1));
        // Also guards the read of c.adapter below, so a new row must give both addresses or
        // neither.
        if (c.device) {
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
                return line.pii == "device address=" + *c.device;
            }));
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
                return line.pii == "adapter address=" + *c.adapter;
            }));
        }
    }
}

TEST(BluetoothUtilsTest, AddressesFormatAsSixUpperCasePairsAndParseBack) {
    const std::vector<std::pair<std::uint64_t, std::string>> formatted{
        {1, "00:00:00:00:00:01"},
        {0x1A2B3C4D5E6FULL, "1A:2B:3C:4D:5E:6F"},
        {0xA4C3F0112233ULL, "A4:C3:F0:11:22:33"},
    };
    for (const auto& [address, text] : formatted) {
        EXPECT_EQ(BluetoothUtils::ConvertBtAddressToHexString(address), text);
        EXPECT_EQ(BluetoothUtils::ConvertHexStringToBtAddress(text), address);
    }
    // Lower-case digits are accepted, and so is white space around the text.
    EXPECT_EQ(BluetoothUtils::ConvertHexStringToBtAddress(" \t1a:2b:3c:4d:5e:6f\n"),
              0x1A2B3C4D5E6FULL);
    // Colons are optional, and the range is the full 64 bits, not the 48 of a device address.
    EXPECT_EQ(BluetoothUtils::ConvertHexStringToBtAddress("FFFFFFFFFFFFFFFF"), UINT64_MAX);
    // Twenty digits, but the four leading zeros add nothing to the value, so overflow is judged by
    // value and not by length.
    EXPECT_EQ(BluetoothUtils::ConvertHexStringToBtAddress("0000FFFFFFFFFFFFFFFF"), UINT64_MAX);

    struct Bad {
        const char* text;
        bool overflow;
    };
    // White space inside the text is refused, unlike around it, and so is a 0x prefix. The last
    // row is made of valid digits but needs 65 bits, hence the different exception.
    for (const auto& bad : std::vector<Bad>{{"", false},
                                            {"   ", false},
                                            {"0x1A2B", false},
                                            {"1A:2G:3C", false},
                                            {"1A 2B", false},
                                            {"1FFFFFFFFFFFFFFFF", true}}) {
        SCOPED_TRACE(bad.text);
        if (bad.overflow) {
            EXPECT_THROW((void)BluetoothUtils::ConvertHexStringToBtAddress(bad.text),
                         plat::OverflowException);
        } else {
            EXPECT_THROW((void)BluetoothUtils::ConvertHexStringToBtAddress(bad.text),
                         plat::FormatException);
        }
    }
}

TEST(BluetoothUtilsTest, PropertyNamesAndTheDeviceClass) {
    // Compared as a whole vector, so the order and the number of names are fixed as well.
    EXPECT_EQ(BluetoothUtils::AdditionalProperties(),
              (std::vector<std::string>{
                  "System.Devices.Aep.DeviceAddress", "System.Devices.Aep.ContainerId",
                  "System.Devices.Aep.ProtocolId", "System.Devices.ContainerId"}));
    EXPECT_STREQ(BluetoothUtils::AepSignalStrengthProp, "System.Devices.Aep.SignalStrength");
    EXPECT_EQ(BluetoothUtils::DeviceClass.MajorClass(), 2U);
    EXPECT_EQ(BluetoothUtils::DeviceClass.MinorClass(), 3U);
}

// The limit counts UTF-8 bytes, and a character that does not fit is dropped whole. With 28
// letters a two-byte character would end at byte 30, so 28 bytes remain; with 27 it ends at 29 and
// stays.
TEST(BleUtilsTest, NamesAreCutWholeCharactersAtATimeTo29Bytes) {
    const std::string fourByte = "\xF0\x9F\x98\x80";  // U+1F600
    const std::string twoByte = "\xC3\xA9";           // U+00E9
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"40 ASCII letters", std::string(40, 'a'), std::string(29, 'a')},
        {"29 bytes stay", std::string(29, 'a'), std::string(29, 'a')},
        {"two-byte character across byte 29", std::string(28, 'a') + twoByte + "b",
         std::string(28, 'a')},
        {"two-byte character ending at byte 29", std::string(27, 'a') + twoByte + "b",
         std::string(27, 'a') + twoByte},
        {"four-byte character across byte 29", std::string(27, 'a') + fourByte,
         std::string(27, 'a')},
        {"four-byte character ending at byte 29", std::string(25, 'a') + fourByte + "bc",
         std::string(25, 'a') + fourByte},
        {"empty", "", ""},
    };
    const BleUtils utils;
    const BleUtilsDummy dummy;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utils.CropDeviceNameForAdvertisement(c.input), c.expected);
        // The dummy returns its input uncut, even the 40 letters.
        EXPECT_EQ(dummy.CropDeviceNameForAdvertisement(c.input), c.input);
    }
    EXPECT_EQ(BleUtils::PC_BLE_STUCK_TIMEOUT, std::chrono::seconds(40));
    EXPECT_EQ(BleUtils::PC_BLE_DISPOSE_STUCK_TIMEOUT, std::chrono::seconds(5));
}

class GetInfoFromIdTest : public Testing::SimFixture {};

// An unknown id yields an empty result, while an empty id makes the task fail with
// ArgumentException.
TEST_F(GetInfoFromIdTest, AnArgumentFailureIsRaisedAgainAndAnyOtherGivesNone) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    const auto found = Drain(BluetoothUtils::GetInfoFromId(ClassicId()));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Id(), ClassicId());

    EXPECT_FALSE(Drain(BluetoothUtils::GetInfoFromId("Bluetooth#Bluetoothunknown")).has_value());
    auto empty = BluetoothUtils::GetInfoFromId("");
    loop->RunUntilIdle();
    // Asserted before Get, so that the throw below is the failure of a finished task.
    ASSERT_TRUE(empty.IsCompleted());
    EXPECT_THROW((void)empty.Get(), plat::ArgumentException);
    const auto lines = log->Lines();
    // One error line comes from the unknown id and one from the empty id, so the failure that is
    // raised again is logged too; the successful lookup adds none.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& line) { return line.level == level_enum::err; }),
              2);
}

}  // namespace
}  // namespace Brindlewave::Bluetooth
