#pragma once

// Exact-length reads and big-endian reads and writes on a byte stream.

#include <cstdint>
#include <span>

#include "ObexLib/Utils/ByteStream.h"

namespace ObexLib::Utils {

class StreamExtensions {
public:
    StreamExtensions() = delete;

    static void WriteBe16(IByteStream& stream, std::int32_t value);
    static void WriteBe32(IByteStream& stream, std::uint32_t value);
    [[nodiscard]] static std::int32_t ReadBe16(IByteStream& stream);
    [[nodiscard]] static std::uint32_t ReadBe32(IByteStream& stream);

    // Reads exactly `count` bytes into `buffer` at `offset`, or throws
    // plat::EndOfStreamException; bytes read before the end stay in the buffer.
    static void ReadNBytes(IByteStream& stream, std::span<std::uint8_t> buffer, std::int32_t offset,
                           std::int32_t count);
    // As ReadNBytes, false instead of any failure.
    [[nodiscard]] static bool TryReadNBytes(IByteStream& stream, std::span<std::uint8_t> buffer,
                                            std::int32_t offset, std::int32_t count) noexcept;
};

}  // namespace ObexLib::Utils
