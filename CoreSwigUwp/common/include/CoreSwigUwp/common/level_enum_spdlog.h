#pragma once

#include <cstdint>

namespace Brindlewave::Swig::common {

// The core log's levels (shared with the core, 32-bit).
enum class level_enum_spdlog : std::int32_t {
    trace = 0,
    debug = 1,
    info = 2,
    warn = 3,
    err = 4,
    critical = 5,
    off = 6,
};

}  // namespace Brindlewave::Swig::common
