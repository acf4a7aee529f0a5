#include "plat/hid/HidReports.h"

#include <algorithm>
#include <limits>

namespace plat::hid {

namespace {

// Keyboard-page usages indexed by scan code; 0 where the page has no key.
constexpr std::array<std::uint8_t, 256> MakeUsageTable() {
    std::array<std::uint8_t, 256> usage{};
    // Row by row as set 1 numbers the main block.
    usage[1] = 0x29;  // Esc
    for (std::uint8_t i = 0; i < 9; ++i) {
        usage[2 + i] = static_cast<std::uint8_t>(0x1E + i);  // 1..9
    }
    usage[11] = 0x27;  // 0
    usage[12] = 0x2D;  // -
    usage[13] = 0x2E;  // =
    usage[14] = 0x2A;  // Backspace
    usage[15] = 0x2B;  // Tab
    const std::uint8_t qRow[] = {0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13};
    for (std::size_t i = 0; i < std::size(qRow); ++i) {
        usage[16 + i] = qRow[i];  // Q..P
    }
    usage[26] = 0x2F;  // [
    usage[27] = 0x30;  // ]
    usage[28] = 0x28;  // Enter
    usage[29] = 0xE0;  // LeftCtrl
    const std::uint8_t aRow[] = {0x04, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F};
    for (std::size_t i = 0; i < std::size(aRow); ++i) {
        usage[30 + i] = aRow[i];  // A..L
    }
    usage[39] = 0x33;  // ;
    usage[40] = 0x34;  // '
    usage[41] = 0x35;  // `
    usage[42] = 0xE1;  // LeftShift
    usage[43] = 0x31;  // backslash
    const std::uint8_t zRow[] = {0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10, 0x36, 0x37, 0x38};
    for (std::size_t i = 0; i < std::size(zRow); ++i) {
        usage[44 + i] = zRow[i];  // Z../
    }
    usage[54] = 0xE5;  // RightShift
    usage[55] = 0x55;  // keypad *
    usage[56] = 0xE2;  // LeftAlt
    usage[57] = 0x2C;  // Space
    usage[58] = 0x39;  // Caps Lock
    for (std::uint8_t i = 0; i < 10; ++i) {
        usage[59 + i] = static_cast<std::uint8_t>(0x3A + i);  // F1..F10
    }
    usage[69] = 0x48;  // Pause
    usage[70] = 0x47;  // Scroll Lock
    const std::uint8_t keypad[] = {0x5F, 0x60, 0x61, 0x56, 0x5C, 0x5D, 0x5E,
                                   0x57, 0x59, 0x5A, 0x5B, 0x62, 0x63};
    for (std::size_t i = 0; i < std::size(keypad); ++i) {
        usage[71 + i] = keypad[i];  // keypad 7 .. keypad .
    }
    usage[86] = 0x64;  // the key next to left shift on 102-key layouts
    usage[87] = 0x44;  // F11
    usage[88] = 0x45;  // F12
    // 0xE0-prefixed keys at 128 + their second byte.
    usage[157] = 0xE4;  // RightCtrl
    usage[160] = 0x7F;  // Mute
    usage[174] = 0x81;  // Volume Down
    usage[176] = 0x80;  // Volume Up
    usage[181] = 0x54;  // keypad /
    usage[183] = 0x46;  // Print Screen
    usage[184] = 0xE6;  // RightAlt
    usage[197] = 0x53;  // Num Lock
    usage[199] = 0x4A;  // Home
    usage[200] = 0x52;  // Up
    usage[201] = 0x4B;  // Page Up
    usage[203] = 0x50;  // Left
    usage[205] = 0x4F;  // Right
    usage[207] = 0x4D;  // End
    usage[208] = 0x51;  // Down
    usage[209] = 0x4E;  // Page Down
    usage[210] = 0x49;  // Insert
    usage[211] = 0x4C;  // Delete
    usage[219] = 0xE3;  // LeftGUI
    usage[220] = 0xE7;  // RightGUI
    usage[221] = 0x65;  // Application
    // The core's own codes that the page has keys for.
    usage[240] = 0x8A;  // International4 (henkan)
    usage[249] = 0x88;  // International2 (katakana/hiragana)
    usage[250] = 0x8B;  // International5 (muhenkan)
    usage[251] = 0x91;  // LANG2 (hanja)
    usage[252] = 0x89;  // International3 (yen)
    usage[253] = 0x66;  // Power
    return usage;
}

constexpr auto kUsages = MakeUsageTable();

constexpr std::uint8_t kFirstModifier = 0xE0;
constexpr std::uint8_t kErrorRollOver = 0x01;

constexpr bool IsModifier(std::uint8_t usage) noexcept { return usage >= kFirstModifier; }
constexpr std::uint8_t ModifierBit(std::uint8_t usage) noexcept {
    return static_cast<std::uint8_t>(1u << (usage - kFirstModifier));
}

std::uint8_t ClampToByte(std::int32_t value) noexcept {
    const auto clamped = std::clamp<std::int32_t>(value, std::numeric_limits<std::int8_t>::min(),
                                                  std::numeric_limits<std::int8_t>::max());
    return static_cast<std::uint8_t>(static_cast<std::int8_t>(clamped));
}

std::uint16_t Scale(std::int32_t value, std::int32_t extent) noexcept {
    if (extent <= 0) {
        return 0;
    }
    const auto clamped = static_cast<std::int64_t>(std::clamp(value, 0, extent));
    return static_cast<std::uint16_t>(clamped * kDigitizerMax / extent);
}

}  // namespace

std::optional<std::uint8_t> KeyboardUsage(std::uint32_t scanCode) noexcept {
    if (scanCode >= kUsages.size() || kUsages[scanCode] == 0) {
        return std::nullopt;
    }
    return kUsages[scanCode];
}

std::optional<Report> KeyboardReports::KeyDown(std::uint32_t scanCode) {
    const auto usage = KeyboardUsage(scanCode);
    if (!usage) {
        return std::nullopt;
    }
    if (IsModifier(*usage)) {
        if ((modifiers_ & ModifierBit(*usage)) != 0) {
            return std::nullopt;
        }
        modifiers_ |= ModifierBit(*usage);
    } else {
        if (std::find(keys_.begin(), keys_.end(), *usage) != keys_.end()) {
            return std::nullopt;
        }
        keys_.push_back(*usage);
    }
    return Current();
}

std::optional<Report> KeyboardReports::KeyUp(std::uint32_t scanCode) {
    const auto usage = KeyboardUsage(scanCode);
    if (!usage) {
        return std::nullopt;
    }
    if (IsModifier(*usage)) {
        if ((modifiers_ & ModifierBit(*usage)) == 0) {
            return std::nullopt;
        }
        modifiers_ &= static_cast<std::uint8_t>(~ModifierBit(*usage));
    } else {
        const auto it = std::find(keys_.begin(), keys_.end(), *usage);
        if (it == keys_.end()) {
            return std::nullopt;
        }
        keys_.erase(it);
    }
    return Current();
}

Report KeyboardReports::Current() const {
    Report report(3 + kSlots, 0);
    report[0] = kKeyboardReportId;
    report[1] = modifiers_;
    if (keys_.size() > kSlots) {
        // More keys than the boot layout has room for: every slot says roll-over.
        std::fill(report.begin() + 3, report.end(), kErrorRollOver);
    } else {
        std::copy(keys_.begin(), keys_.end(), report.begin() + 3);
    }
    return report;
}

Report MouseReport(std::uint8_t buttons, std::int32_t dx, std::int32_t dy, std::int32_t wheel) {
    return {kMouseReportId, static_cast<std::uint8_t>(buttons & 0x07), ClampToByte(dx),
            ClampToByte(dy), ClampToByte(wheel)};
}

Report DigitizerReport(bool tip, std::uint8_t contactId, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height) {
    const auto sx = Scale(x, width);
    const auto sy = Scale(y, height);
    return {kDigitizerReportId,
            static_cast<std::uint8_t>(tip ? 1 : 0),
            contactId,
            static_cast<std::uint8_t>(sx & 0xFF),
            static_cast<std::uint8_t>(sx >> 8),
            static_cast<std::uint8_t>(sy & 0xFF),
            static_cast<std::uint8_t>(sy >> 8)};
}

const std::vector<std::uint8_t>& KeyboardReportDescriptor() {
    static const std::vector<std::uint8_t> descriptor{
        0x05, 0x01,        // Usage Page (Generic Desktop)
        0x09, 0x06,        // Usage (Keyboard)
        0xA1, 0x01,        // Collection (Application)
        0x85, kKeyboardReportId,
        0x05, 0x07,        //   Usage Page (Keyboard)
        0x19, 0xE0,        //   Usage Minimum (LeftControl)
        0x29, 0xE7,        //   Usage Maximum (Right GUI)
        0x15, 0x00,        //   Logical Minimum (0)
        0x25, 0x01,        //   Logical Maximum (1)
        0x75, 0x01,        //   Report Size (1)
        0x95, 0x08,        //   Report Count (8)
        0x81, 0x02,        //   Input (Data, Variable, Absolute): modifier bits
        0x75, 0x08,        //   Report Size (8)
        0x95, 0x01,        //   Report Count (1)
        0x81, 0x01,        //   Input (Constant): reserved
        0x75, 0x08,        //   Report Size (8)
        0x95, 0x06,        //   Report Count (6)
        0x15, 0x00,        //   Logical Minimum (0)
        0x26, 0xFF, 0x00,  //   Logical Maximum (255)
        0x19, 0x00,        //   Usage Minimum (0)
        0x2A, 0xFF, 0x00,  //   Usage Maximum (255)
        0x81, 0x00,        //   Input (Data, Array): key usages
        0xC0,              // End Collection
    };
    return descriptor;
}

const std::vector<std::uint8_t>& MouseReportDescriptor() {
    static const std::vector<std::uint8_t> descriptor{
        0x05, 0x01,  // Usage Page (Generic Desktop)
        0x09, 0x02,  // Usage (Mouse)
        0xA1, 0x01,  // Collection (Application)
        0x85, kMouseReportId,
        0x09, 0x01,  //   Usage (Pointer)
        0xA1, 0x00,  //   Collection (Physical)
        0x05, 0x09,  //     Usage Page (Button)
        0x19, 0x01,  //     Usage Minimum (1)
        0x29, 0x03,  //     Usage Maximum (3)
        0x15, 0x00,  //     Logical Minimum (0)
        0x25, 0x01,  //     Logical Maximum (1)
        0x75, 0x01,  //     Report Size (1)
        0x95, 0x03,  //     Report Count (3)
        0x81, 0x02,  //     Input (Data, Variable, Absolute): buttons
        0x75, 0x05,  //     Report Size (5)
        0x95, 0x01,  //     Report Count (1)
        0x81, 0x01,  //     Input (Constant): padding
        0x05, 0x01,  //     Usage Page (Generic Desktop)
        0x09, 0x30,  //     Usage (X)
        0x09, 0x31,  //     Usage (Y)
        0x09, 0x38,  //     Usage (Wheel)
        0x15, 0x81,  //     Logical Minimum (-127)
        0x25, 0x7F,  //     Logical Maximum (127)
        0x75, 0x08,  //     Report Size (8)
        0x95, 0x03,  //     Report Count (3)
        0x81, 0x06,  //     Input (Data, Variable, Relative)
        0xC0,        //   End Collection
        0xC0,        // End Collection
    };
    return descriptor;
}

const std::vector<std::uint8_t>& DigitizerReportDescriptor() {
    static const std::vector<std::uint8_t> descriptor{
        0x05, 0x0D,        // Usage Page (Digitizers)
        0x09, 0x04,        // Usage (Touch Screen)
        0xA1, 0x01,        // Collection (Application)
        0x85, kDigitizerReportId,
        0x09, 0x22,        //   Usage (Finger)
        0xA1, 0x02,        //   Collection (Logical)
        0x09, 0x42,        //     Usage (Tip Switch)
        0x15, 0x00,        //     Logical Minimum (0)
        0x25, 0x01,        //     Logical Maximum (1)
        0x75, 0x01,        //     Report Size (1)
        0x95, 0x01,        //     Report Count (1)
        0x81, 0x02,        //     Input (Data, Variable, Absolute)
        0x75, 0x07,        //     Report Size (7)
        0x81, 0x01,        //     Input (Constant): padding
        0x09, 0x51,        //     Usage (Contact Identifier)
        0x26, 0xFF, 0x00,  //     Logical Maximum (255)
        0x75, 0x08,        //     Report Size (8)
        0x81, 0x02,        //     Input (Data, Variable, Absolute)
        0x05, 0x01,        //     Usage Page (Generic Desktop)
        0x09, 0x30,        //     Usage (X)
        0x09, 0x31,        //     Usage (Y)
        0x26, 0xFF, 0x7F,  //     Logical Maximum (32767)
        0x75, 0x10,        //     Report Size (16)
        0x95, 0x02,        //     Report Count (2)
        0x81, 0x02,        //     Input (Data, Variable, Absolute)
        0xC0,              //   End Collection
        0xC0,              // End Collection
    };
    return descriptor;
}

}  // namespace plat::hid
