#pragma once

// The byte sequence every part of the OBEX library passes around.

#include <cstdint>
#include <optional>
#include <vector>

namespace ObexLib {

using Bytes = std::vector<std::uint8_t>;
// A byte sequence that may be absent (a header value that was never set).
using OptionalBytes = std::optional<Bytes>;

}  // namespace ObexLib
