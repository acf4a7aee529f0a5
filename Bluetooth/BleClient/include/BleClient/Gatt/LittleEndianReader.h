#pragma once

// A bounds-checked reader over bytes received from outside. Every read either yields its value
// and advances, or yields nothing and leaves the position where it was: running short is an
// answer, never a read past the data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Brindlewave::Bluetooth::BleClient::Gatt {

class LittleEndianReader {
public:
    explicit LittleEndianReader(std::span<const std::uint8_t> data,
                                std::size_t position = 0) noexcept
        : _data(data), _position(position < data.size() ? position : data.size()) {}

    [[nodiscard]] std::size_t Position() const noexcept { return _position; }
    [[nodiscard]] std::size_t Length() const noexcept { return _data.size(); }
    [[nodiscard]] std::size_t Remaining() const noexcept { return _data.size() - _position; }

    [[nodiscard]] std::optional<std::uint8_t> ReadByte() noexcept {
        if (Remaining() < 1) {
            return std::nullopt;
        }
        return _data[_position++];
    }
    [[nodiscard]] std::optional<std::uint16_t> ReadUInt16() noexcept {
        const auto bytes = ReadBytes(2);
        if (!bytes) {
            return std::nullopt;
        }
        return static_cast<std::uint16_t>((*bytes)[0] | ((*bytes)[1] << 8U));
    }
    [[nodiscard]] std::optional<std::uint32_t> ReadUInt32() noexcept {
        const auto bytes = ReadBytes(4);
        if (!bytes) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 4; i-- > 0;) {
            value = (value << 8U) | (*bytes)[i];
        }
        return value;
    }
    // The next `count` bytes, viewed in place.
    [[nodiscard]] std::optional<std::span<const std::uint8_t>> ReadBytes(
        std::size_t count) noexcept {
        if (Remaining() < count) {
            return std::nullopt;
        }
        const auto bytes = _data.subspan(_position, count);
        _position += count;
        return bytes;
    }

private:
    std::span<const std::uint8_t> _data;
    std::size_t _position;
};

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
