/*
 * Turns each input event into at most one report, built by the hid library from the event and the
 * state kept between calls. Keys go through the keyboard's own state, while buttons, moves and the
 * wheel all end in Mouse, which adds the held buttons, so a drag keeps its button down. Touches
 * are turned and scaled by the dimensions and rotation set before them, so those setters must come
 * first.
 */
#include "HidPacker.h"

#include <algorithm>
#include <array>
#include <climits>
#include <tuple>
#include <utility>

namespace plat::corepwa::input {

namespace {

constexpr std::int32_t kWheelNotch = 120;

HidPacker::Reports One(std::optional<hid::Report> report) {
    HidPacker::Reports reports;
    if (report) {
        reports.push_back(std::move(*report));
    }
    return reports;
}

}  // namespace

HidPacker::Reports HidPacker::KeyDown(std::uint32_t scanCode) {
    return One(keyboard_.KeyDown(scanCode));
}

HidPacker::Reports HidPacker::KeyUp(std::uint32_t scanCode) {
    return One(keyboard_.KeyUp(scanCode));
}

HidPacker::Reports HidPacker::MouseButton(std::int32_t button, bool down) {
    static constexpr std::array kBits{hid::MouseButton::Left, hid::MouseButton::Right,
                                      hid::MouseButton::Middle};
    if (button < 0 || button >= static_cast<std::int32_t>(kBits.size())) {
        return {};
    }
    const auto bit = static_cast<std::uint8_t>(kBits[static_cast<std::size_t>(button)]);
    const auto held = static_cast<std::uint8_t>(down ? buttons_ | bit : buttons_ & ~bit);
    // A second press of a held button, or a release of one that is not held, changes nothing and
    // gives no report.
    if (held == buttons_) {
        return {};
    }
    buttons_ = held;
    return Mouse(0, 0, 0);
}

HidPacker::Reports HidPacker::RelativeMove(std::int32_t dx, std::int32_t dy) {
    return Mouse(dx, dy, 0);
}

HidPacker::Reports HidPacker::AbsoluteMove(std::int32_t x, std::int32_t y) {
    // The position is stored on each call, also on the first, which has nothing to compare with.
    // From (100, 100) to (130, 90) the move is (30, -10).
    const auto last = std::exchange(lastAbsolute_, std::pair{x, y});
    if (!last) {
        return {};
    }
    // 64-bit so that a move across the whole range does not overflow before clamping.
    const auto delta = [](std::int32_t to, std::int32_t from) {
        const auto d = static_cast<std::int64_t>(to) - from;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(d, INT32_MIN, INT32_MAX));
    };
    return Mouse(delta(x, last->first), delta(y, last->second), 0);
}

HidPacker::Reports HidPacker::Wheel(std::int32_t delta) {
    if (delta == 0) {
        return {};
    }
    // Division drops the remainder: 240 gives 2 notches and -300 gives -2. A delta of 60 would
    // give 0, so it is raised to 1.
    std::int32_t notches = delta / kWheelNotch;
    if (notches == 0) {
        notches = delta > 0 ? 1 : -1;
    }
    return Mouse(0, 0, notches);
}

HidPacker::Reports HidPacker::Pointer(bool tip, std::uint32_t id, std::int32_t x,
                                      std::int32_t y) {
    if (!digitizer_) {
        return {};
    }
    // Turned clockwise within the logical surface; a half turn keeps the dimensions.
    std::int64_t px = x;
    std::int64_t py = y;
    std::int32_t width = width_;
    std::int32_t height = height_;
    switch (quarterTurns_) {
        case 1:
            // On a surface of 1920 by 1080, (100, 200) becomes (880, 100) on one of 1080 by 1920.
            // The pair is built before either value is assigned, so px is still the old one.
            std::tie(px, py) = std::pair{static_cast<std::int64_t>(height_) - y, px};
            std::swap(width, height);
            break;
        case 2:
            std::tie(px, py) = std::pair{static_cast<std::int64_t>(width_) - x,
                                         static_cast<std::int64_t>(height_) - y};
            break;
        case 3:
            std::tie(px, py) = std::pair{py, static_cast<std::int64_t>(width_) - x};
            std::swap(width, height);
            break;
        default:
            break;
    }
    const auto narrow = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {hid::DigitizerReport(tip, static_cast<std::uint8_t>(id), narrow(px), narrow(py), width,
                                 height)};
}

void HidPacker::SetDimensions(std::int32_t width, std::int32_t height) noexcept {
    width_ = width;
    height_ = height;
}

void HidPacker::SetRotation(std::int32_t degrees) noexcept {
    // Adding 4 brings negative turns into 0 to 3: -90 gives 3, 450 gives 1, and 45 gives 0.
    quarterTurns_ = ((degrees / 90) % 4 + 4) % 4;
}

HidPacker::Reports HidPacker::Mouse(std::int32_t dx, std::int32_t dy, std::int32_t wheel) const {
    return {hid::MouseReport(buttons_, dx, dy, wheel)};
}

}  // namespace plat::corepwa::input
