/*
 * Converts 16- and 32-bit integers to and from big-endian bytes at an offset inside a caller's
 * buffer, and reorders GUID bytes. The writers share CheckArguments, while the readers make
 * equivalent checks with messages of their own. Arguments that fail a check raise
 * ArgumentException before a byte is read or written.
 */
#include "ObexLib/Utils/ObexBitConverter.h"

#include <fmt/format.h>

#include "plat/Exception.h"

namespace ObexLib::Utils {

// Requires 0 <= offset <= length - valueSize. The length is tested before that difference is used,
// so the limit named in the last message is not negative. For 4 bytes in a buffer of 10, the
// largest offset is 6.
void ObexBitConverter::CheckArguments(std::span<const std::uint8_t> outputBuffer,
                                      std::int32_t offset, std::int32_t valueSize) {
    const auto length = static_cast<std::int64_t>(outputBuffer.size());
    if (offset < 0) {
        throw plat::ArgumentException(fmt::format("Offset {0} is negative", offset));
    }
    if (length < valueSize) {
        throw plat::ArgumentException(fmt::format(
            "output buffer length {0} is to small (must be >= {1})", length, valueSize));
    }
    if (offset > length - valueSize) {
        throw plat::ArgumentException(
            fmt::format("offset {0} is too large (must be <= {1})", offset, length - valueSize));
    }
}

void ObexBitConverter::ToBe16(std::int32_t value, std::span<std::uint8_t> outputBuffer,
                              std::int32_t offset) {
    CheckArguments(outputBuffer, offset, 2);
    if (value > 65535) {
        throw plat::ArgumentException(
            fmt::format("Value {0} is too large to be represented on 16 bits", value));
    }
    // The high byte goes first: 300 is 0x012C and is stored as 01 2C.
    const auto bits = static_cast<std::uint32_t>(value);
    outputBuffer[offset] = static_cast<std::uint8_t>(bits >> 8);
    outputBuffer[offset + 1] = static_cast<std::uint8_t>(bits);
}

std::int32_t ObexBitConverter::FromBe16(std::span<const std::uint8_t> be16Value,
                                        std::int32_t offset) {
    const auto length = static_cast<std::int64_t>(be16Value.size());
    if (length < 2) {
        throw plat::ArgumentException(
            fmt::format("Invalid array length, expected >= 2, got {0}", length));
    }
    if (offset < 0 || offset > length - 2) {
        throw plat::ArgumentException(
            fmt::format("Invalid offset {0} must be 0 <= offset <={1}", offset, length - 2));
    }
    // Both bytes are unsigned, so the result is 0 to 65535; 01 2C gives 300.
    return (be16Value[offset] << 8) | be16Value[offset + 1];
}

void ObexBitConverter::ToBe32(std::uint32_t value, std::span<std::uint8_t> outputBuffer,
                              std::int32_t offset) {
    CheckArguments(outputBuffer, offset, 4);
    outputBuffer[offset] = static_cast<std::uint8_t>(value >> 24);
    outputBuffer[offset + 1] = static_cast<std::uint8_t>(value >> 16);
    outputBuffer[offset + 2] = static_cast<std::uint8_t>(value >> 8);
    outputBuffer[offset + 3] = static_cast<std::uint8_t>(value);
}

std::uint32_t ObexBitConverter::FromBe32(std::span<const std::uint8_t> be32Value,
                                         std::int32_t offset) {
    const auto length = static_cast<std::int64_t>(be32Value.size());
    if (length < 4) {
        throw plat::ArgumentException(
            fmt::format("Invalid array length, expected >= 4, got {0}", length));
    }
    if (offset < 0 || offset > length - 4) {
        throw plat::ArgumentException(
            fmt::format("Invalid offset {0} must be 0 <= offset <= {1}", offset, length - 4));
    }
    // The casts come before the shifts because a byte promotes to int, where 0x80 or more moved up
    // by 24 bits would reach the sign bit.
    return (static_cast<std::uint32_t>(be32Value[offset]) << 24) |
           (static_cast<std::uint32_t>(be32Value[offset + 1]) << 16) |
           (static_cast<std::uint32_t>(be32Value[offset + 2]) << 8) |
           static_cast<std::uint32_t>(be32Value[offset + 3]);
}

Bytes ObexBitConverter::SwapGuidBytes(std::span<const std::uint8_t> guidBytes) {
    if (guidBytes.size() != 16) {
        throw plat::ArgumentException(
            fmt::format("Invalid size for guildBytes array, ({0}), expected 16", guidBytes.size()));
    }
    // Each entry names the source index. The first three GUID fields (4, 2 and 2 bytes) are
    // reversed and the last eight bytes stay, so applying the swap twice restores the input.
    static constexpr std::size_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    Bytes out(16);
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] = guidBytes[order[k]];
    }
    return out;
}

}  // namespace ObexLib::Utils
