// The reports against HID 1.11 (boot keyboard, appendix B) and the HID Usage Tables, and each
// descriptor against the bytes of the report it describes.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "plat/hid/HidReports.h"

namespace plat::hid {
namespace {

TEST(KeyboardUsages, KeysMapToTheirKeyboardPageUsages) {
    // scan code (set 1, 0xE0 keys as 128 + byte), usage from the Usage Tables' keyboard page
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> table{
        {30, 0x04},   // A
        {44, 0x1D},   // Z
        {2, 0x1E},    // 1
        {11, 0x27},   // 0
        {28, 0x28},   // Enter
        {1, 0x29},    // Escape
        {14, 0x2A},   // Backspace
        {15, 0x2B},   // Tab
        {57, 0x2C},   // Space
        {59, 0x3A},   // F1
        {88, 0x45},   // F12
        {205, 0x4F},  // Right arrow
        {203, 0x50},  // Left arrow
        {208, 0x51},  // Down arrow
        {200, 0x52},  // Up arrow
        {69, 0x48},   // Pause, at Num Lock's one-byte code
        {197, 0x53},  // Num Lock
        {29, 0xE0},   // LeftCtrl
        {220, 0xE7},  // RightGUI
    };
    for (const auto& [scan, usage] : table) {
        SCOPED_TRACE(scan);
        EXPECT_EQ(KeyboardUsage(scan), usage);
    }
}

TEST(KeyboardUsages, CodesWithoutAKeyAreNone) {
    // unused codes, platform-dependent codes, and values beyond one byte
    for (const std::uint32_t scan : {0u, 84u, 89u, 156u, 170u, 175u, 255u, 256u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(scan);
        EXPECT_FALSE(KeyboardUsage(scan).has_value());
    }
}

TEST(KeyboardReportsTest, ABootReportPerChangeOfTheHeldKeys) {
    KeyboardReports keys;
    EXPECT_EQ(keys.KeyDown(0x1E), (Report{1, 0, 0, 0x04, 0, 0, 0, 0, 0}));
    EXPECT_EQ(keys.KeyUp(0x1E), (Report{1, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Modifiers are bits, LeftCtrl 0 ... RightGUI 7; keys keep their press order.
    EXPECT_EQ(keys.KeyDown(42), (Report{1, 0x02, 0, 0, 0, 0, 0, 0, 0}));   // LeftShift
    EXPECT_EQ(keys.KeyDown(220), (Report{1, 0x82, 0, 0, 0, 0, 0, 0, 0}));  // RightGUI
    EXPECT_EQ(keys.KeyDown(48), (Report{1, 0x82, 0, 0x05, 0, 0, 0, 0, 0}));
    EXPECT_EQ(keys.KeyDown(46), (Report{1, 0x82, 0, 0x05, 0x06, 0, 0, 0, 0}));
    EXPECT_EQ(keys.KeyUp(48), (Report{1, 0x82, 0, 0x06, 0, 0, 0, 0, 0}));

    // Repeats and releases of keys not held change nothing, and neither do unknown codes.
    EXPECT_FALSE(keys.KeyDown(46).has_value());
    EXPECT_FALSE(keys.KeyUp(30).has_value());
    EXPECT_FALSE(keys.KeyDown(170).has_value());
    EXPECT_FALSE(keys.KeyDown(100000).has_value());
    EXPECT_EQ(keys.Current(), (Report{1, 0x82, 0, 0x06, 0, 0, 0, 0, 0}));
}

TEST(KeyboardReportsTest, MoreThanSixKeysReportRollOverUntilOneIsReleased) {
    KeyboardReports keys;
    for (const std::uint32_t scan : {30u, 31u, 32u, 33u, 34u, 35u}) {
        ASSERT_TRUE(keys.KeyDown(scan).has_value());
    }
    EXPECT_EQ(keys.KeyDown(36), (Report{1, 0, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(keys.KeyUp(30), (Report{1, 0, 0, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D}));
}

TEST(MouseReports, MovesAreClampedToOneSignedByte) {
    struct Case {
        std::uint8_t buttons;
        std::int32_t dx, dy, wheel;
        Report expected;
    };
    const std::vector<Case> cases{
        {0, 5, -3, 0, {2, 0, 0x05, 0xFD, 0}},
        {0x01 | 0x04, 0, 0, 1, {2, 0x05, 0, 0, 0x01}},
        {0, 1000, -1000, -129, {2, 0, 0x7F, 0x80, 0x80}},
        {0xFF, 127, -128, 0, {2, 0x07, 0x7F, 0x80, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MouseReport(c.buttons, c.dx, c.dy, c.wheel), c.expected);
    }
}

TEST(DigitizerReports, PositionsScaleToTheLogicalRange) {
    struct Case {
        std::int32_t x, y, width, height;
        std::uint16_t sx, sy;
    };
    const std::vector<Case> cases{
        {0, 0, 1080, 1920, 0, 0},
        {1080, 1920, 1080, 1920, 32767, 32767},
        {540, 480, 1080, 1920, 16383, 8191},
        {-5, 5000, 1080, 1920, 0, 32767},  // clamped into the surface
        {10, 10, 0, -1, 0, 0},             // no dimensions known yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const auto report = DigitizerReport(true, 9, c.x, c.y, c.width, c.height);
        ASSERT_EQ(report.size(), 7u);
        EXPECT_EQ(report[0], kDigitizerReportId);
        EXPECT_EQ(report[1], 1);
        EXPECT_EQ(report[2], 9);
        EXPECT_EQ(report[3] | (report[4] << 8), c.sx);
        EXPECT_EQ(report[5] | (report[6] << 8), c.sy);
    }
    EXPECT_EQ(DigitizerReport(false, 0, 0, 0, 1, 1)[1], 0);
}

// Input bits per report ID, read from a descriptor's short items.
std::map<std::uint8_t, std::uint32_t> InputBitsPerReport(const std::vector<std::uint8_t>& d) {
    std::map<std::uint8_t, std::uint32_t> bits;
    std::uint32_t size = 0;
    std::uint32_t count = 0;
    std::uint8_t id = 0;
    int depth = 0;
    for (std::size_t i = 0; i < d.size();) {
        const std::uint8_t prefix = d[i];
        const std::size_t length = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        EXPECT_LE(i + 1 + length, d.size()) << "truncated item";
        std::uint32_t data = 0;
        for (std::size_t b = 0; b < length && i + 1 + b < d.size(); ++b) {
            data |= static_cast<std::uint32_t>(d[i + 1 + b]) << (8 * b);
        }
        switch (prefix & 0xFC) {
            case 0x74: size = data; break;                            // Report Size
            case 0x94: count = data; break;                           // Report Count
            case 0x84: id = static_cast<std::uint8_t>(data); break;   // Report ID
            case 0x80: bits[id] += size * count; break;               // Input
            case 0xA0: ++depth; break;                                // Collection
            case 0xC0: --depth; break;                                // End Collection
            default: break;
        }
        i += 1 + length;
    }
    EXPECT_EQ(depth, 0) << "collections not closed";
    return bits;
}

TEST(ReportDescriptors, EachDescribesExactlyItsReport) {
    KeyboardReports keys;
    const std::vector<std::tuple<std::string, const std::vector<std::uint8_t>*, Report>> cases{
        {"keyboard", &KeyboardReportDescriptor(), keys.Current()},
        {"mouse", &MouseReportDescriptor(), MouseReport(0, 0, 0, 0)},
        {"digitizer", &DigitizerReportDescriptor(), DigitizerReport(true, 0, 0, 0, 1, 1)},
    };
    for (const auto& [name, descriptor, report] : cases) {
        SCOPED_TRACE(name);
        const auto bits = InputBitsPerReport(*descriptor);
        ASSERT_EQ(bits.size(), 1u);
        EXPECT_EQ(bits.begin()->first, report[0]);
        EXPECT_EQ(bits.begin()->second, 8 * (report.size() - 1));
    }
}

}  // namespace
}  // namespace plat::hid
