#pragma once

// Texts and checks shared by the four encodings' codecs.

#include <cstdint>
#include <span>
#include <string>

#include <fmt/format.h>

#include "ObexLib/Headers/Base/ObexHeaderId.h"

namespace ObexLib::Headers::Base::detail {

[[nodiscard]] inline std::string IdMismatchText(ObexHeaderId expected, std::uint8_t got) {
    return fmt::format("Header ID mismatch Expected {0} (0x{1:02X}), got 0x{2:02X}",
                       ToString(expected), static_cast<std::int32_t>(expected), got);
}

// `kind` is "string value", "byte sequence value", "byte value", "Uint32 value"...
[[nodiscard]] inline std::string InvalidIdText(ObexHeaderId id, std::string_view kind) {
    return fmt::format("Invalid header ID {0} (0x{1:02X}) for {2}", ToString(id),
                       static_cast<std::int32_t>(id), kind);
}

[[nodiscard]] inline std::string LengthMismatchText(std::int32_t field, std::size_t size) {
    return fmt::format("Invalid raw data length field got {0}, data size is {1}", field, size);
}

[[nodiscard]] inline std::string LengthTooSmallText(std::int32_t field) {
    return fmt::format("Invalid raw data length field got {0}, should be >= ${1}", field, 3);
}

}  // namespace ObexLib::Headers::Base::detail
