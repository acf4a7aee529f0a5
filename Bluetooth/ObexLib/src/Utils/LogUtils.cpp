/*
 * Renders bytes as uppercase hex in brackets for log text, so 0A FF becomes [0AFF], and cuts long
 * buffers short with a count of the bytes left out.
 */
#include "ObexLib/Utils/LogUtils.h"

#include <fmt/format.h>

namespace ObexLib::Utils {

std::string LogUtils::HexDump(std::span<const std::uint8_t> buff) {
    std::string text = "[";
    std::size_t shown = 0;
    for (const auto byte : buff) {
        if (shown > MAX_BYTES_TO_SHOW_IN_HEXDUMPS) {
            break;
        }
        text += fmt::format("{0:02X}", byte);
        ++shown;
    }
    if (shown < buff.size()) {
        text += fmt::format("... {0} more byte(s)", buff.size() - shown);
    }
    text += "]";
    return text;
}

// An absent buffer stays distinguishable from an empty one, which prints as [].
std::string LogUtils::HexDump(const OptionalBytes& buff) {
    return buff ? HexDump(std::span<const std::uint8_t>(*buff)) : "[<null>]";
}

}  // namespace ObexLib::Utils
