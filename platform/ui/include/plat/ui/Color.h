#pragma once

#include <cstdint>

namespace plat::ui {

// A colour with its alpha, each channel 0..255.
struct Color {
    std::uint8_t A = 0;
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace plat::ui
