#pragma once

// Big-endian conversion of 16- and 32-bit values and the GUID byte-order swap. Everything on
// the OBEX wire is big-endian. Stateless; safe from any thread.

#include <cstdint>
#include <span>

#include "ObexLib/Utils/Bytes.h"

namespace ObexLib::Utils {

class ObexBitConverter {
public:
    ObexBitConverter() = delete;

    // Writes the low 16 bits of `value`, most significant first. A value above 65535 is an
    // argument error; a negative one is written as its low 16 bits (-1 gives FF FF).
    static void ToBe16(std::int32_t value, std::span<std::uint8_t> outputBuffer,
                       std::int32_t offset);
    // Two bytes at `offset` as an unsigned value (0 to 65535).
    [[nodiscard]] static std::int32_t FromBe16(std::span<const std::uint8_t> be16Value,
                                               std::int32_t offset);
    static void ToBe32(std::uint32_t value, std::span<std::uint8_t> outputBuffer,
                       std::int32_t offset);
    [[nodiscard]] static std::uint32_t FromBe32(std::span<const std::uint8_t> be32Value,
                                                std::int32_t offset);

    // A new 16-byte array with the first three GUID fields byte-reversed; applying it twice
    // gives the input. Our GUIDs are already held in wire order, so the codecs never need it.
    [[nodiscard]] static Bytes SwapGuidBytes(std::span<const std::uint8_t> guidBytes);

    // The validation shared by ToBe16 and ToBe32.
    static void CheckArguments(std::span<const std::uint8_t> outputBuffer, std::int32_t offset,
                               std::int32_t valueSize);
};

}  // namespace ObexLib::Utils
