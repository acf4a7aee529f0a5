#pragma once

// HID input reports of a keyboard, a mouse and a touch digitizer, and the report descriptors
// that describe exactly them (one report ID each). The keyboard report is the boot layout of
// HID 1.11 appendix B behind its report ID: modifier bits (LeftCtrl bit 0 ... RightGUI bit 7),
// a reserved byte, then up to six usages of the keyboard page (0x07). Keys are given as
// one-byte scan codes: set 1 make codes, with 0xE0-prefixed keys as 128 plus the second byte
// and Pause at 69 (Num Lock then sits at 197). A code without a keyboard-page usage is
// dropped: it yields no report and changes no state.
//
// Not thread-safe: one packer per sender.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace plat::hid {

using Report = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kKeyboardReportId = 1;
inline constexpr std::uint8_t kMouseReportId = 2;
inline constexpr std::uint8_t kDigitizerReportId = 3;
// The digitizer's logical range on both axes.
inline constexpr std::int32_t kDigitizerMax = 32767;

// The keyboard-page usage of `scanCode`, none for a code the page has no key for. Modifiers
// answer their usages 0xE0-0xE7.
[[nodiscard]] std::optional<std::uint8_t> KeyboardUsage(std::uint32_t scanCode) noexcept;

// The keys held down, as boot keyboard reports.
class KeyboardReports {
public:
    // The report after `scanCode` went down or up; none when the code has no usage, or when
    // the key was already in that state.
    [[nodiscard]] std::optional<Report> KeyDown(std::uint32_t scanCode);
    [[nodiscard]] std::optional<Report> KeyUp(std::uint32_t scanCode);
    // The report of the keys held now.
    [[nodiscard]] Report Current() const;

private:
    static constexpr std::size_t kSlots = 6;
    std::uint8_t modifiers_ = 0;
    std::vector<std::uint8_t> keys_;  // in press order; more than kSlots reports roll-over
};

// Mouse buttons as the report's bits.
enum class MouseButton : std::uint8_t { Left = 0x01, Right = 0x02, Middle = 0x04 };

// A relative mouse report: the buttons held, then dx, dy and the wheel, each clamped to int8_t.
[[nodiscard]] Report MouseReport(std::uint8_t buttons, std::int32_t dx, std::int32_t dy,
                                 std::int32_t wheel);

// A touch report: tip, contact id, then x and y scaled from [0, width] x [0, height] (clamped)
// to [0, kDigitizerMax], little-endian 16-bit. A dimension that is not positive gives 0.
[[nodiscard]] Report DigitizerReport(bool tip, std::uint8_t contactId, std::int32_t x,
                                     std::int32_t y, std::int32_t width, std::int32_t height);

[[nodiscard]] const std::vector<std::uint8_t>& KeyboardReportDescriptor();
[[nodiscard]] const std::vector<std::uint8_t>& MouseReportDescriptor();
[[nodiscard]] const std::vector<std::uint8_t>& DigitizerReportDescriptor();

}  // namespace plat::hid
