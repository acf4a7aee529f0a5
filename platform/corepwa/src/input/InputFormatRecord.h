#pragma once

// The core's record of an input format: which kinds of mouse, keyboard and touch input a
// device carries (0 is none of that kind) and its type flags.

#include <cstdint>

#include "Registry.h"

namespace plat::corepwa {

inline constexpr ClassId kInputFormat{"InputFormat"};

struct InputFormatRecord {
    std::int32_t mouseType = 0;
    std::int32_t keyboardType = 0;
    std::int32_t touchType = 0;
    std::uint32_t typeFlags = 0;
};

}  // namespace plat::corepwa
