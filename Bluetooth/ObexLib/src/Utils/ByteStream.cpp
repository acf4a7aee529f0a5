/*
 * Implements two byte streams over memory: MemoryStream reads, writes and grows, while SpanStream
 * reads and throws on writes. Each keeps one position that advances with the bytes handled; in
 * MemoryStream reading and writing share it, so bytes just written lie behind the position and are
 * not what the next Read returns.
 */
#include "ObexLib/Utils/ByteStream.h"

#include <algorithm>

#include "plat/Exception.h"

namespace ObexLib::Utils {

std::int32_t MemoryStream::Read(std::span<std::uint8_t> buffer, std::int32_t offset,
                                std::int32_t count) {
    if (offset < 0 || count < 0 ||
        static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > buffer.size()) {
        throw plat::ArgumentOutOfRangeException("The read does not fit the buffer.");
    }
    const auto available = bytes_.size() - std::min(position_, bytes_.size());
    // A read past the remaining data is shortened: with 3 bytes left and a count of 5, it returns
    // 3, then 0.
    const auto taken = std::min<std::size_t>(available, static_cast<std::size_t>(count));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), taken,
                buffer.begin() + offset);
    position_ += taken;
    return static_cast<std::int32_t>(taken);
}

std::int32_t MemoryStream::ReadByte() {
    if (position_ >= bytes_.size()) {
        return -1;
    }
    return bytes_[position_++];
}

void MemoryStream::Write(std::span<const std::uint8_t> bytes) {
    // Bytes at the position are overwritten and the array grows just for the excess: 4 bytes
    // written at position 2 of a 3-byte array give 6 bytes.
    const auto end = position_ + bytes.size();
    if (end > bytes_.size()) {
        bytes_.resize(end);
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ = end;
}

void MemoryStream::WriteByte(std::uint8_t value) {
    const std::uint8_t one[] = {value};
    Write(one);
}

Bytes MemoryStream::TakeArray() noexcept {
    // Position and contents are reset together, so the emptied stream can be written again from
    // the start.
    position_ = 0;
    return std::exchange(bytes_, {});
}

std::int32_t SpanStream::Read(std::span<std::uint8_t> buffer, std::int32_t offset,
                              std::int32_t count) {
    if (offset < 0 || count < 0 ||
        static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > buffer.size()) {
        throw plat::ArgumentOutOfRangeException("The read does not fit the buffer.");
    }
    const auto taken =
        std::min<std::size_t>(bytes_.size() - position_, static_cast<std::size_t>(count));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), taken,
                buffer.begin() + offset);
    position_ += taken;
    return static_cast<std::int32_t>(taken);
}

std::int32_t SpanStream::ReadByte() {
    if (position_ >= bytes_.size()) {
        return -1;
    }
    return bytes_[position_++];
}

void SpanStream::Write(std::span<const std::uint8_t> /*bytes*/) {
    throw plat::NotSupportedException("Stream does not support writing.");
}

void SpanStream::WriteByte(std::uint8_t /*value*/) {
    throw plat::NotSupportedException("Stream does not support writing.");
}

}  // namespace ObexLib::Utils
