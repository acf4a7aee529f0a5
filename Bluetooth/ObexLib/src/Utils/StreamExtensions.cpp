/*
 * Reads and writes big-endian integers on a byte stream, using ObexBitConverter for the byte order
 * and a small local buffer for the transfer. Reads go through ReadNBytes, which insists on the
 * full count.
 */
#include "ObexLib/Utils/StreamExtensions.h"

#include <array>

#include <fmt/format.h>

#include "ObexLib/Utils/ObexBitConverter.h"
#include "plat/Exception.h"

namespace ObexLib::Utils {

void StreamExtensions::WriteBe16(IByteStream& stream, std::int32_t value) {
    std::array<std::uint8_t, 2> buffer{};
    // A value above 65535 throws here, before the stream has been touched.
    ObexBitConverter::ToBe16(value, buffer, 0);
    stream.Write(buffer);
}

void StreamExtensions::WriteBe32(IByteStream& stream, std::uint32_t value) {
    std::array<std::uint8_t, 4> buffer{};
    ObexBitConverter::ToBe32(value, buffer, 0);
    stream.Write(buffer);
}

std::int32_t StreamExtensions::ReadBe16(IByteStream& stream) {
    std::array<std::uint8_t, 2> buffer{};
    ReadNBytes(stream, buffer, 0, 2);
    return ObexBitConverter::FromBe16(buffer, 0);
}

std::uint32_t StreamExtensions::ReadBe32(IByteStream& stream) {
    std::array<std::uint8_t, 4> buffer{};
    ReadNBytes(stream, buffer, 0, 4);
    return ObexBitConverter::FromBe32(buffer, 0);
}

void StreamExtensions::ReadNBytes(IByteStream& stream, std::span<std::uint8_t> buffer,
                                  std::int32_t offset, std::int32_t count) {
    std::int32_t remaining = count;
    while (remaining > 0) {
        // A stream may deliver less than asked. If 4 bytes come as 3 and then 1, the second read
        // starts at offset + 3. A return of 0 means the end.
        const auto read = stream.Read(buffer, offset + (count - remaining), remaining);
        if (read == 0) {
            throw plat::EndOfStreamException(fmt::format(
                "End of Stream encountered while attempting to read {0} bytes (read only {1} "
                "bytes)",
                count, count - remaining));
        }
        remaining -= read;
    }
}

// Turns any exception into false, not just the end of the stream. Bytes read before the failure
// remain consumed.
bool StreamExtensions::TryReadNBytes(IByteStream& stream, std::span<std::uint8_t> buffer,
                                     std::int32_t offset, std::int32_t count) noexcept {
    try {
        ReadNBytes(stream, buffer, offset, count);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace ObexLib::Utils
