#pragma once

// The core's packer of input events into HID reports: a boot keyboard (report 1), a relative
// mouse (report 2) and, when made for it, a touch digitizer (report 3) whose positions are
// scaled from the logical dimensions last given, after turning them by the rotation last
// given (degrees, in quarter turns clockwise). Each event gives the reports it changes, none
// for a key without a usage or a touch event without the digitizer.
//
// Not thread-safe: its owner packs on one thread at a time.

#include <cstdint>
#include <optional>
#include <vector>

#include "plat/hid/HidReports.h"

namespace plat::corepwa::input {

class HidPacker {
public:
    using Reports = std::vector<hid::Report>;

    explicit HidPacker(bool digitizer) noexcept : digitizer_(digitizer) {}

    [[nodiscard]] bool Digitizer() const noexcept { return digitizer_; }

    [[nodiscard]] Reports KeyDown(std::uint32_t scanCode);
    [[nodiscard]] Reports KeyUp(std::uint32_t scanCode);
    // `button` is the context's eMouseButton (0 left, 1 right, 2 middle); others give none.
    [[nodiscard]] Reports MouseButton(std::int32_t button, bool down);
    [[nodiscard]] Reports RelativeMove(std::int32_t dx, std::int32_t dy);
    // The move from the last absolute position as a relative report; the first gives none.
    [[nodiscard]] Reports AbsoluteMove(std::int32_t x, std::int32_t y);
    // Wheel deltas in the platform's notches of 120, at least one notch when not 0.
    [[nodiscard]] Reports Wheel(std::int32_t delta);
    [[nodiscard]] Reports Pointer(bool tip, std::uint32_t id, std::int32_t x, std::int32_t y);

    void SetDimensions(std::int32_t width, std::int32_t height) noexcept;
    void SetRotation(std::int32_t degrees) noexcept;

private:
    [[nodiscard]] Reports Mouse(std::int32_t dx, std::int32_t dy, std::int32_t wheel) const;

    const bool digitizer_;
    hid::KeyboardReports keyboard_;
    std::uint8_t buttons_ = 0;
    std::optional<std::pair<std::int32_t, std::int32_t>> lastAbsolute_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t quarterTurns_ = 0;
};

}  // namespace plat::corepwa::input
