#pragma once

// The hex dump used in diagnostic text.

#include <cstdint>
#include <span>
#include <string>

#include "ObexLib/Utils/Bytes.h"

namespace ObexLib::Utils {

class LogUtils {
public:
    LogUtils() = delete;

    static constexpr std::size_t MAX_BYTES_TO_SHOW_IN_HEXDUMPS = 32;

    // "[01020A]"; at most 33 bytes are shown, the rest as "... {n} more byte(s)" before "]".
    [[nodiscard]] static std::string HexDump(std::span<const std::uint8_t> buff);
    [[nodiscard]] static std::string HexDump(const Bytes& buff) {
        return HexDump(std::span<const std::uint8_t>(buff));
    }
    // "[<null>]" for an absent sequence.
    [[nodiscard]] static std::string HexDump(const OptionalBytes& buff);
};

}  // namespace ObexLib::Utils
