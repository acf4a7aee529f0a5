#pragma once

// The media buffer types of the input module's buffers, and the range a position takes when
// the event gives none.

#include <cstdint>

namespace plat::corepwa::input {

inline constexpr std::uint8_t kKeyboardBufferType = 9;
inline constexpr std::uint8_t kMouseBufferType = 10;
inline constexpr std::uint8_t kTouchBufferType = 28;
inline constexpr std::uint8_t kHidReportDescriptorBufferType = 11;
inline constexpr std::uint8_t kHidReportBufferType = 12;
inline constexpr std::uint32_t kDefaultPositionMax = 65535;

}  // namespace plat::corepwa::input
