#pragma once

// One tag-length-value triplet of an Application Parameters or authentication header.

#include <cstdint>
#include <string>

#include "ObexLib/Utils/Bytes.h"

namespace ObexLib::Headers::UtilityIntermediate {

struct TlvTriplet {
    std::uint8_t Tag = 0;
    Bytes Value;

    // The value's length truncated to 8 bits; encoding refuses values over 255 bytes.
    [[nodiscard]] std::uint8_t Length() const noexcept {
        return static_cast<std::uint8_t>(Value.size());
    }
    // "(TAG: 0x01, Length: 1, Value: [05])".
    [[nodiscard]] std::string ToString() const;

    friend bool operator==(const TlvTriplet&, const TlvTriplet&) = default;
};

}  // namespace ObexLib::Headers::UtilityIntermediate
